#!/bin/sh
# Runs every test program under Wine through CTest and prints CTest's summary.
# Usage: tools/run_tests.sh BUILD_DIR [ctest arguments]
set -eu
build=$(realpath "$1")
shift
repo=$(cd "$(dirname "$0")/.." && pwd)
# The archive walk, built natively with sanitizers, runs every fuzzing seed once.
"$repo/tools/fuzz.sh" --regression
. "$repo/tools/wine_session.sh"
wine_session_start

# Web links go to a stand-in browser that notes each URL, so tests can read them.
export TOVELA_BROWSER_LOG="$build/browser.log"
browser="$build/fake-browser.sh"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$TOVELA_BROWSER_LOG" > "$browser"
chmod +x "$browser"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$browser" /f >/dev/null 2>&1

export TOVELA_SCREENSHOTS="$build/screenshots"
mkdir -p "$TOVELA_SCREENSHOTS"
export LANG=zh_CN.UTF-8
ctest --test-dir "$build" --output-on-failure "$@"
