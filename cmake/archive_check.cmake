# tools/archive_check, built for this machine with its own compilers: the installer's
# archive walk checking database.bin the way players' installers will read it. A build
# of its own, configured and built on every build (the inner build decides what changed,
# as its sources are the walk's); not ExternalProject, which globs its source folder and
# so cannot take a clone whose path holds brackets.
find_program(NATIVE_C_COMPILER NAMES cc gcc clang REQUIRED)
find_program(NATIVE_CXX_COMPILER NAMES c++ g++ clang++ REQUIRED)
set(archive_check_build "${CMAKE_BINARY_DIR}/archive_check")
set(TOVELA_ARCHIVE_CHECK "${archive_check_build}/archive_check")
add_custom_target(archive_check
  COMMAND "${CMAKE_COMMAND}" -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
    "${CMAKE_COMMAND}" -S "${CMAKE_SOURCE_DIR}/tools/archive_check" -B "${archive_check_build}"
    "-DCMAKE_C_COMPILER=${NATIVE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${NATIVE_CXX_COMPILER}"
    -DCMAKE_BUILD_TYPE=Release "-DZLIB_SOURCE=${TOVELA_DEPS_DIR}/src/zlib-source"
    "-DLIBDEFLATE_SOURCE=${TOVELA_DEPS_DIR}/src/libdeflate-source" -DCMAKE_RULE_MESSAGES=OFF
  COMMAND "${CMAKE_COMMAND}" --build "${archive_check_build}" -- --no-print-directory -s
  BYPRODUCTS "${TOVELA_ARCHIVE_CHECK}"
  COMMENT "Building the archive check"
  VERBATIM)
