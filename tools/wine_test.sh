#!/bin/sh
# Runs one test command in a Wine session of its own (tools/wine_session.sh): its own
# screen, prefix and Wine server, so that CTest can run test programs side by side. The
# prefix goes when the command ends, unless the command failed: then it stays for a look.
# Usage: tools/wine_test.sh BUILD_DIR NAME [--drive LETTER] [--browser] [--] COMMAND...
#        tools/wine_test.sh BUILD_DIR NAME [options] --program EXE [ARGS...]
#   --program EXE   runs a copy of the Windows program EXE in a folder of this session,
#                   through wine: test programs keep files beside themselves, and two
#                   sessions of one program must not share them
#   --drive LETTER  maps the drive letter to a fresh empty folder of this session, and
#                   names it in TOVELA_TEST_DRIVE ("T:"), for tests that install into a
#                   drive root
#   --network-drive LETTER  the same for a drive of Wine's type "network" (GetDriveType
#                   says DRIVE_REMOTE), named in TOVELA_TEST_NETWORK_DRIVE, for tests of a
#                   game folder on a network drive
#   --browser       web links go to a stand-in browser that notes each URL in
#                   $TOVELA_BROWSER_LOG, so tests can read them
#   --screen WxH    the session's screen size (default 1920x1080)
#   --dpi N         Windows' display scale for the session (LogPixels, 96 at 100 %)
#   --locale L      the session's locale (default zh_CN.UTF-8), whatever the caller's shell
#                   has: Wine takes its code page from LC_ALL before LANG, so both are set
set -eu
build=$(realpath "$1")
name=$2
shift 2
drive_letter=""
network_letter=""
browser=""
program=""
dpi=""
locale=zh_CN.UTF-8
while [ $# -gt 0 ]; do
    case "$1" in
    --drive) drive_letter=$2; shift 2 ;;
    --network-drive) network_letter=$2; shift 2 ;;
    --browser) browser=1; shift ;;
    --screen) screen_size=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --locale) locale=$2; shift 2 ;;
    --program) program=$2; shift 2; break ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ -n "$program" ] || [ $# -gt 0 ] || { echo "wine-test: no command given for $name" >&2; exit 2; }

export LANG="$locale" LC_ALL="$locale"
unset LANGUAGE
repo=$(cd "$(dirname "$0")/.." && pwd)
session="$build/wine-sessions/$name"
rm -rf "$session"
mkdir -p "$session"
prefix_name="wine-sessions/$name/prefix"
. "$repo/tools/wine_session.sh"
wine_session_start

restart_server=""
if [ -n "$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    restart_server=1
fi
if [ -n "$network_letter" ]; then
    mkdir -p "$session/network-drive"
    ln -sfn "$session/network-drive" "$WINEPREFIX/dosdevices/$network_letter:"
    wine reg add 'HKLM\Software\Wine\Drives' /v "$network_letter:" /d network /f >/dev/null
    export TOVELA_TEST_NETWORK_DRIVE="$(echo "$network_letter" | tr a-z A-Z):"
    restart_server=1
fi
if [ -n "$restart_server" ]; then
    # Wine reads the scale and the drive types when its server starts.
    wineserver -k
    wineserver -w
    wineserver -p
fi
if [ -n "$drive_letter" ]; then
    mkdir -p "$session/drive"
    ln -sfn "$session/drive" "$WINEPREFIX/dosdevices/$drive_letter:"
    export TOVELA_TEST_DRIVE="$(echo "$drive_letter" | tr a-z A-Z):"
fi
if [ -n "$browser" ]; then
    export TOVELA_BROWSER_LOG="$session/browser.log"
    : >"$TOVELA_BROWSER_LOG"
    # The stand-in is a Windows program that ShellExecute starts itself for http and https:
    # a test sees each opening as a process of this session (tests/support/browser_stand_in.cpp).
    stand_in=$(winepath -w "$build/tests/browser_stand_in.exe")
    for scheme in http https; do
        wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"$stand_in\" \"%1\"" /f >/dev/null
    done
fi
# Wine's Recycle Bin is the freedesktop trash: the session's own, not the user's.
export XDG_DATA_HOME="$session/xdg-data"
export TOVELA_SCREENSHOTS="${TOVELA_SCREENSHOTS:-$build/screenshots}"
mkdir -p "$TOVELA_SCREENSHOTS"

status=0
if [ -n "$program" ]; then
    mkdir -p "$session/program"
    cp "$program" "$session/program/"
    wine "$session/program/${program##*/}" "$@" || status=$?
else
    "$@" || status=$?
fi
if [ "$status" -eq 0 ]; then
    # The session's stop removes these once the server is gone.
    wine_session_discard="$session"
else
    echo "wine-test: $name failed ($status); its prefix and files stay in $session" >&2
fi
exit "$status"
