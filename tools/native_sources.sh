# Sourced by the scripts that build the archive walk for this machine (tools/fuzz.sh,
# tools/check.sh): finds zlib's and libdeflate's source trees and sets zlib_source and
# libdeflate_source. Each is the one the build in $1 was configured with (another would
# rebuild it all), else the MinGW build's unpacked copy, else Debian's source package,
# unpacked under $1/src.
# The value of a cache entry of the build in $1, or "" when that build is not configured.
cached_path() {  # NAME
    if [ -f "$_build/CMakeCache.txt" ]; then sed -n "s/^$1:[A-Z]*=//p" "$_build/CMakeCache.txt"; fi
}

# Unpacks Debian's source package PACKAGE as $_build/src/PACKAGE-source, showing apt-get's
# own words when it fails.
unpack_source() {  # PACKAGE
    mkdir -p "$_build/src"
    if ! (cd "$_build/src" && apt-get source -qq "$1" >"$1.log" 2>&1); then
        cat "$_build/src/$1.log" >&2
        echo "native sources: apt-get source $1 failed" >&2
        return 1
    fi
    (cd "$_build/src" && mv "$(ls -d "$1"-*/ | head -1)" "$1-source")
}

native_sources() {
    _build=$1
    zlib_source=$(cached_path ZLIB_SOURCE)
    [ -f "$zlib_source/zlib.h" ] || zlib_source="$repo/build/main/deps/src/zlib-source"
    if [ ! -f "$zlib_source/zlib.h" ]; then
        zlib_source="$_build/src/zlib-source"
        [ -f "$zlib_source/zlib.h" ] || unpack_source zlib
    fi
    libdeflate_source=$(cached_path LIBDEFLATE_SOURCE)
    [ -f "$libdeflate_source/libdeflate.h" ] || libdeflate_source="$repo/build/main/deps/src/libdeflate-source"
    if [ ! -f "$libdeflate_source/libdeflate.h" ]; then
        libdeflate_source="$_build/src/libdeflate-source"
        [ -f "$libdeflate_source/libdeflate.h" ] || unpack_source libdeflate
    fi
}
