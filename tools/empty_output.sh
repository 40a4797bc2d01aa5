#!/bin/sh
# Empties an output folder of make (dist/, release/) before a build, so that nothing of an
# earlier build is left to be uploaded if this one fails. A folder that holds the source
# tree, or is the file system's root or the home folder, is refused rather than emptied.
# Usage: tools/empty_output.sh FOLDER
set -eu
folder=$(realpath -m -- "$1")
repo=$(cd "$(dirname "$0")/.." && pwd -P)
case "$repo/" in
"$folder"/*)
    echo "make: the output folder $1 holds this source tree; give DIST and RELEASE folders of their own" >&2
    exit 1
    ;;
esac
if [ "$folder" = / ] || [ "$folder" = "$(realpath -m -- "${HOME:-/}")" ]; then
    echo "make: the output folder $1 is $folder; give DIST and RELEASE folders of their own" >&2
    exit 1
fi
rm -rf -- "$folder"
