# zlib from Debian's MinGW package, minizip compiled from zlib's source package,
# libdeflate's inflate and CRC-32 from its source package, libjpeg-turbo from the cache
# that tools/build_deps.sh fills.
find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
add_library(zlib_static STATIC IMPORTED)
set_target_properties(zlib_static PROPERTIES IMPORTED_LOCATION "${ZLIB_STATIC}")

set(MINIZIP_DIR "${TOVELA_DEPS_DIR}/src/zlib-source/contrib/minizip")
add_library(minizip STATIC "${MINIZIP_DIR}/unzip.c" "${MINIZIP_DIR}/ioapi.c" "${MINIZIP_DIR}/iowin32.c")
target_include_directories(minizip SYSTEM PUBLIC "${MINIZIP_DIR}/..")
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC zlib_static)

set(LIBDEFLATE_DIR "${TOVELA_DEPS_DIR}/src/libdeflate-source")
add_library(libdeflate STATIC "${LIBDEFLATE_DIR}/lib/deflate_decompress.c" "${LIBDEFLATE_DIR}/lib/crc32.c"
  "${LIBDEFLATE_DIR}/lib/utils.c" "${LIBDEFLATE_DIR}/lib/x86/cpu_features.c")
target_include_directories(libdeflate SYSTEM PUBLIC "${LIBDEFLATE_DIR}")
target_compile_options(libdeflate PRIVATE -w)

add_library(jpeg_static STATIC IMPORTED)
set_target_properties(jpeg_static PROPERTIES
  IMPORTED_LOCATION "${TOVELA_DEPS_DIR}/prefix/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TOVELA_DEPS_DIR}/prefix/include")
