#!/bin/sh
# Runs one Windows program under Wine at one display scale, in a Wine prefix and on an
# Xvfb screen (3840 x 2160) of its own, so that the scale set in that prefix's registry
# reaches no other test, and tests at several scales can run side by side.
# Usage: tests/dpi/run_at_dpi.sh DPI BUILD_DIR PROGRAM.exe [arguments]
# The program gets TOVELA_TEST_DPI (the scale it must see) and TOVELA_SCREENSHOTS.
set -eu
if [ $# -lt 3 ]; then echo "usage: $0 DPI BUILD_DIR PROGRAM.exe [arguments]" >&2; exit 2; fi
dpi=$1
build=$(realpath "$2")
program=$3
shift 3
case "$dpi" in
*[!0-9]* | "") echo "run_at_dpi: the scale must be a number of dots per inch, not \"$dpi\"" >&2; exit 2 ;;
esac

work=$(mktemp -d)
xvfb_pid=
stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || :; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || :; wait "$xvfb_pid" 2>/dev/null || :; fi
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and names it on the pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r display <"$work/display" || [ -z "$display" ]; then
    echo "run_at_dpi: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

export WINEPREFIX="$build/wine-prefix-dpi-$dpi" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
if [ ! -f "$WINEPREFIX/.tovela-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
    wineserver -w
    touch "$WINEPREFIX/.tovela-ready"
fi

reg() {
    wine reg add "$@" /f >"$work/reg.log" 2>&1 || { echo "run_at_dpi: wine reg add $*:" >&2; cat "$work/reg.log" >&2; exit 1; }
}
wineserver -p
reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
# With no window manager on the screen, a managed window waits for one each time it is
# hidden; unmanaged windows do not.
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
# Windows links its Western UI fonts to CJK ones; give Wine's the same links.
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
done
# The scale is read when the server starts.
wineserver -k
wineserver -w
wineserver -p

# Tests may put files beside the program: each scale runs a copy in a folder of its own.
run_folder="$build/dpi-runs/$dpi"
mkdir -p "$run_folder"
cp "$program" "$run_folder/"
program="$run_folder/$(basename "$program")"

export TOVELA_TEST_DPI="$dpi"
export TOVELA_SCREENSHOTS="${TOVELA_SCREENSHOTS:-$build/screenshots}"
mkdir -p "$TOVELA_SCREENSHOTS"
export LANG=zh_CN.UTF-8
wine "$program" "$@"
