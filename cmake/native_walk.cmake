# The archive walk built for this machine instead of for Windows, as the build's archive
# check, the fuzzer and the native tests each build it: zlib, minizip and libdeflate from
# their source trees, the walk's own sources (payload/walk_sources.cmake), the file system
# in memory it runs on and the text layer over iconv. A project includes this after
# setting its own compile options, which all of these then take (the sanitizers see
# inside zlib too). Needs ZLIB_SOURCE (with contrib/minizip) and LIBDEFLATE_SOURCE.
# Gives: native_zlib, native_minizip, native_libdeflate, native_walk. In cmake/ with the
# build's other modules, as three projects of their own include it.
if(NOT EXISTS "${ZLIB_SOURCE}/zlib.h")
  message(FATAL_ERROR "ZLIB_SOURCE must name zlib's source tree")
endif()
if(NOT EXISTS "${LIBDEFLATE_SOURCE}/libdeflate.h")
  message(FATAL_ERROR "LIBDEFLATE_SOURCE must name libdeflate's source tree")
endif()
get_filename_component(TOVELA_REPO "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

add_library(native_zlib STATIC
  ${ZLIB_SOURCE}/adler32.c ${ZLIB_SOURCE}/crc32.c ${ZLIB_SOURCE}/deflate.c ${ZLIB_SOURCE}/infback.c
  ${ZLIB_SOURCE}/inffast.c ${ZLIB_SOURCE}/inflate.c ${ZLIB_SOURCE}/inftrees.c ${ZLIB_SOURCE}/trees.c
  ${ZLIB_SOURCE}/zutil.c)
target_include_directories(native_zlib SYSTEM PUBLIC ${ZLIB_SOURCE})
target_compile_options(native_zlib PRIVATE -w)

add_library(native_libdeflate STATIC
  ${LIBDEFLATE_SOURCE}/lib/deflate_decompress.c ${LIBDEFLATE_SOURCE}/lib/crc32.c ${LIBDEFLATE_SOURCE}/lib/utils.c
  ${LIBDEFLATE_SOURCE}/lib/x86/cpu_features.c)
target_include_directories(native_libdeflate SYSTEM PUBLIC ${LIBDEFLATE_SOURCE})
target_compile_options(native_libdeflate PRIVATE -w)

add_library(native_minizip STATIC ${ZLIB_SOURCE}/contrib/minizip/unzip.c ${ZLIB_SOURCE}/contrib/minizip/ioapi.c)
target_include_directories(native_minizip SYSTEM PUBLIC ${ZLIB_SOURCE}/contrib)
target_compile_definitions(native_minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(native_minizip PRIVATE -w)
target_link_libraries(native_minizip PUBLIC native_zlib)

find_package(Threads REQUIRED)
include(${TOVELA_REPO}/payload/walk_sources.cmake)
add_library(native_walk STATIC ${TOVELA_WALK_SOURCES} ${TOVELA_MEMORY_FILE_SYSTEM_SOURCES}
  ${TOVELA_REPO}/platform/native_text.cpp ${TOVELA_REPO}/platform/text_common.cpp ${TOVELA_REPO}/platform/check.cpp
  ${TOVELA_REPO}/platform/path_rules.cpp)
target_include_directories(native_walk PUBLIC ${TOVELA_REPO})
target_compile_options(native_walk PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
target_link_libraries(native_walk PUBLIC native_minizip native_libdeflate Threads::Threads)
