#!/bin/sh
# Builds the third-party libraries for MinGW once, into a cache under the build tree:
# libjpeg-turbo from Debian's source package (static), and unpacks zlib's source
# package for minizip and libdeflate's, which CMake compiles with our own flags. zlib
# itself comes prebuilt from Debian's libz-mingw-w64-dev.
# Usage: tools/build_deps.sh CACHE_DIR TOOLCHAIN_FILE
set -eu
cache=$(realpath -m "$1")
toolchain=$(realpath "$2")
src="$cache/src"
prefix="$cache/prefix"
stamp="$prefix/.built"

mkdir -p "$src" "$prefix"
cd "$src"
# apt-get source warns when it runs unsandboxed as root, which is harmless here: its
# output is shown only when it fails.
fetch_source() {  # PACKAGE
    apt-get source -qq "$1" >"$src/apt-get-$1.log" 2>&1 || {
        cat "$src/apt-get-$1.log" >&2
        echo "deps: apt-get source $1 failed" >&2
        exit 1
    }
    mv "$(ls -d "$1"-*/ | head -1)" "$1-source"
}
[ -d zlib-source ] || fetch_source zlib
[ -d libdeflate-source ] || fetch_source libdeflate
# A cache built before a source above was needed gets it too; the build below runs once.
[ -f "$stamp" ] && exit 0
[ -d libjpeg-turbo-source ] || fetch_source libjpeg-turbo

jobs=$(nproc)
cmake -S libjpeg-turbo-source -B jpeg-build -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF -DWITH_JPEG8=ON >/dev/null
cmake --build jpeg-build -j "$jobs" >/dev/null
cmake --install jpeg-build >/dev/null
touch "$stamp"
echo "deps: built into $prefix"
