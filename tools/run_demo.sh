#!/bin/sh
# Lays out the release folder beside a demo game folder and starts the installer under
# Wine. With no display it starts Xvfb and saves a screenshot of what the program shows.
# Usage: tools/run_demo.sh BUILD_DIR DIST_DIR
set -eu
build=$(realpath "$1")
dist=$(realpath "$2")
demo="$build/demo-run"
rm -rf "$demo/installer"
mkdir -p "$demo/installer" "$demo/game/Tovela"
cp "$dist"/* "$demo/installer/"
cp "$build/demo/tovela.exe" "$demo/game/Tovela/tovela.exe"

prefix_name=wine-prefix-demo
if [ -n "${DISPLAY:-}" ]; then TOVELA_USE_DISPLAY=1; fi
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/tools/wine_session.sh"
wine_session_start
export LANG="${LANG:-zh_CN.UTF-8}"

game_windows=$(winepath -w "$demo/game/Tovela")
echo "demo: installer in $demo/installer"
printf "demo: game folder %s (in the folder browser: %s)\n" "$demo/game/Tovela" "$game_windows"
cd "$demo/installer"
wine tovela_chs_setup.exe &
program=$!
if [ -z "${TOVELA_USE_DISPLAY:-}" ]; then
    sleep 5
    mkdir -p "$build/screenshots"
    import -window root "$build/screenshots/demo.png"
    echo "demo: no display here; a screenshot of the program is in $build/screenshots/demo.png"
    echo "demo: the program keeps running on the hidden screen $DISPLAY; press Ctrl-C to stop it"
fi
wait "$program"
