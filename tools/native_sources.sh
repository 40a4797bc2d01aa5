# Sourced by the scripts that build the archive walk for this machine (tools/fuzz.sh,
# tools/check.sh): finds zlib's and libdeflate's source trees and sets zlib_source and
# libdeflate_source. Each is the one the build in $1 was configured with (another would
# rebuild it all), else the MinGW build's unpacked copy, else Debian's source package,
# unpacked under $1/src.
native_sources() {
    _build=$1
    zlib_source=$(sed -n 's/^ZLIB_SOURCE:[A-Z]*=//p' "$_build/CMakeCache.txt" 2>/dev/null || true)
    [ -f "$zlib_source/zlib.h" ] || zlib_source="$repo/build/main/deps/src/zlib-source"
    if [ ! -f "$zlib_source/zlib.h" ]; then
        zlib_source="$_build/src/zlib-source"
        if [ ! -f "$zlib_source/zlib.h" ]; then
            mkdir -p "$_build/src"
            (cd "$_build/src" && apt-get source -qq zlib >/dev/null 2>&1 && mv "$(ls -d zlib-*/ | head -1)" zlib-source)
        fi
    fi
    libdeflate_source=$(sed -n 's/^LIBDEFLATE_SOURCE:[A-Z]*=//p' "$_build/CMakeCache.txt" 2>/dev/null || true)
    [ -f "$libdeflate_source/libdeflate.h" ] || libdeflate_source="$repo/build/main/deps/src/libdeflate-source"
    if [ ! -f "$libdeflate_source/libdeflate.h" ]; then
        libdeflate_source="$_build/src/libdeflate-source"
        if [ ! -f "$libdeflate_source/libdeflate.h" ]; then
            mkdir -p "$_build/src"
            (cd "$_build/src" && apt-get source -qq libdeflate >/dev/null 2>&1 &&
                mv "$(ls -d libdeflate-*/ | head -1)" libdeflate-source)
        fi
    fi
}
