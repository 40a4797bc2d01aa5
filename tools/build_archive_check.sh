#!/bin/sh
# Configures and builds tools/archive_check for this machine, in a build of its own, for
# the MinGW build (cmake/archive_check.cmake); quiet unless a step fails, whose output is
# then shown. The inner build decides what changed: its sources are the walk's.
# Usage: tools/build_archive_check.sh BUILD_DIR ZLIB_SOURCE LIBDEFLATE_SOURCE C_COMPILER CXX_COMPILER
set -eu
build=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
# Not the cross build's make: its job server and flags are not for this one.
unset MAKEFLAGS MAKELEVEL MFLAGS CC CXX CFLAGS CXXFLAGS LDFLAGS
mkdir -p "$build"
cmake -S "$repo/tools/archive_check" -B "$build" -DCMAKE_C_COMPILER="$4" -DCMAKE_CXX_COMPILER="$5" \
    -DCMAKE_BUILD_TYPE=Release -DZLIB_SOURCE="$2" -DLIBDEFLATE_SOURCE="$3" >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    echo "archive_check: configuring $build failed" >&2
    exit 1
}
cmake --build "$build" --parallel 4 >"$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    echo "archive_check: building failed" >&2
    exit 1
}
