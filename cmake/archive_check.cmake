# tools/archive_check, built for this machine with its own compilers: the installer's
# archive walk checking database.bin the way players' installers will read it. A build
# of its own, configured and built on every build (tools/build_archive_check.sh); not
# ExternalProject, which globs its source folder and so cannot take a clone whose path
# holds brackets.
find_program(NATIVE_C_COMPILER NAMES cc gcc clang REQUIRED)
find_program(NATIVE_CXX_COMPILER NAMES c++ g++ clang++ REQUIRED)
set(archive_check_build "${CMAKE_BINARY_DIR}/archive_check")
set(TOVELA_ARCHIVE_CHECK "${archive_check_build}/archive_check")
add_custom_target(archive_check
  COMMAND "${CMAKE_SOURCE_DIR}/tools/build_archive_check.sh" "${archive_check_build}"
    "${TOVELA_DEPS_DIR}/src/zlib-source" "${TOVELA_DEPS_DIR}/src/libdeflate-source"
    "${NATIVE_C_COMPILER}" "${NATIVE_CXX_COMPILER}"
  BYPRODUCTS "${TOVELA_ARCHIVE_CHECK}"
  VERBATIM)
