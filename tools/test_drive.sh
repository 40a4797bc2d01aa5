#!/bin/sh
# Maps (or unmaps) a Wine drive letter to a fresh empty folder, for the tests that install
# into a drive root. Needs WINEPREFIX (tools/run_tests.sh sets it); without it, it says so
# and succeeds: those tests skip.
# Usage: tools/test_drive.sh map|unmap LETTER DIR
set -eu
letter=$2
dir=$3
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/dosdevices" ]; then
    echo "test drive: no Wine prefix; the drive-root tests will skip"
    exit 0
fi
link="$WINEPREFIX/dosdevices/$letter:"
case "$1" in
map)
    rm -rf "$dir"
    mkdir -p "$dir"
    ln -sfn "$dir" "$link"
    echo "test drive: $letter: is $dir"
    ;;
unmap)
    rm -f "$link"
    rm -rf "$dir"
    ;;
esac
