#!/bin/sh
# The resource compiler as the build calls it. windres runs the C preprocessor through the
# shell, with its include folders and its input spelled into one command line, which
# breaks on a folder named with & or an apostrophe; it is given links with plain names in
# a temporary folder instead.
# Usage: tools/windres.sh WINDRES ARGUMENTS...
set -eu
windres=$1
shift
links=$(mktemp -d "${TMPDIR:-/tmp}/tovela-windres.XXXXXX")
trap 'rm -rf "$links"' EXIT
n=0
include_next=""
for arg; do
    shift
    n=$((n + 1))
    if [ -n "$include_next" ]; then
        include_next=""
        ln -s "$(realpath "$arg")" "$links/i$n"
        set -- "$@" "$links/i$n"
        continue
    fi
    case "$arg" in
    -I) include_next=1; set -- "$@" "$arg" ;;
    -I?*) ln -s "$(realpath "${arg#-I}")" "$links/i$n"; set -- "$@" "-I$links/i$n" ;;
    *.rc) ln -s "$(realpath "$arg")" "$links/s$n.rc"; set -- "$@" "$links/s$n.rc" ;;
    *) set -- "$@" "$arg" ;;
    esac
done
"$windres" "$@"
