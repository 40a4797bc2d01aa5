#!/bin/sh
# Builds the third-party libraries for MinGW once, into a cache under the build tree:
# libjpeg-turbo from Debian's source package (static), and unpacks zlib's source
# package for minizip, which CMake compiles with our own flags. zlib itself comes
# prebuilt from Debian's libz-mingw-w64-dev.
# Usage: tools/build_deps.sh CACHE_DIR TOOLCHAIN_FILE
set -eu
cache=$(realpath -m "$1")
toolchain=$(realpath "$2")
src="$cache/src"
prefix="$cache/prefix"
stamp="$prefix/.built"
[ -f "$stamp" ] && exit 0

mkdir -p "$src" "$prefix"
cd "$src"
# apt-get source warns when it runs unsandboxed as root; that is harmless here.
[ -d zlib-source ] || {
    apt-get source -qq zlib >/dev/null 2>&1
    mv "$(ls -d zlib-*/ | head -1)" zlib-source
}
[ -d libjpeg-turbo-source ] || {
    apt-get source -qq libjpeg-turbo >/dev/null 2>&1
    mv "$(ls -d libjpeg-turbo-*/ | head -1)" libjpeg-turbo-source
}

jobs=$(nproc)
cmake -S libjpeg-turbo-source -B jpeg-build -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF -DWITH_JPEG8=ON >/dev/null
cmake --build jpeg-build -j "$jobs" >/dev/null
cmake --install jpeg-build >/dev/null
touch "$stamp"
echo "deps: built into $prefix"
