#!/bin/sh
# Runs every test: the portable code natively first, then every test program through CTest,
# side by side, each Windows one in a Wine session of its own (tools/wine_test.sh). Prints
# CTest's summary.
# Usage: tools/run_tests.sh BUILD_DIR [ctest arguments]
# CTEST_PARALLEL_LEVEL sets how many entries run at once (default: one per core).
set -eu
build=$(realpath "$1")
shift
repo=$(cd "$(dirname "$0")/.." && pwd)
# The portable code first, natively with sanitizers: its tests (make check), then every
# fuzzing seed once through the archive walk.
"$repo/tools/check.sh"
"$repo/tools/fuzz.sh" --regression

export TOVELA_SCREENSHOTS="$build/screenshots"
mkdir -p "$TOVELA_SCREENSHOTS"
# One locale for the whole run, whatever the caller's shell has (LC_ALL overrides LANG);
# each Wine session sets its own again (tools/wine_test.sh --locale).
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
unset LANGUAGE
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
