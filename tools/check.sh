#!/bin/sh
# Builds the tests of portable code for this machine with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (tests/native), and runs them without Wine. Ends with CTest's
# summary and how long it took; a failing build step or test gives a non-zero status, with
# the build's errors or the failing test's output shown.
# Usage: tools/check.sh [ctest arguments]     CHECK_JOBS=N builds with N jobs (default 8)
# One case while iterating: build/native/native_tests --gtest_filter=RetryPolicy.*
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/native"
started=$(date +%s.%N)

. "$repo/tools/native_sources.sh"
native_sources "$build"

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$repo/tests/native" -B "$build" \
    -DZLIB_SOURCE="$zlib_source" -DLIBDEFLATE_SOURCE="$libdeflate_source" >"$build/configure.log" || {
    cat "$build/configure.log"
    echo "check: configuring $build failed" >&2
    exit 1
}
cmake --build "$build" -j "${CHECK_JOBS:-8}" >"$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    echo "check: building the native tests failed" >&2
    exit 1
}
# A sanitizer's finding fails the test with its report in the output.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure "$@"
echo "check: $(echo "$(date +%s.%N) - $started" | bc | xargs printf '%.1f') s"
