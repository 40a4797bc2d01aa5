# tools/archive_check, built for this machine with its own compilers: the installer's
# archive walk checking database.bin the way players' installers will read it.
include(ExternalProject)
find_program(NATIVE_C_COMPILER NAMES cc gcc clang REQUIRED)
find_program(NATIVE_CXX_COMPILER NAMES c++ g++ clang++ REQUIRED)
set(TOVELA_ARCHIVE_CHECK "${CMAKE_BINARY_DIR}/archive_check/archive_check")
ExternalProject_Add(archive_check
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools/archive_check"
  BINARY_DIR "${CMAKE_BINARY_DIR}/archive_check"
  PREFIX "${CMAKE_BINARY_DIR}/archive_check-steps"
  CMAKE_ARGS
    "-DCMAKE_C_COMPILER=${NATIVE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${NATIVE_CXX_COMPILER}"
    -DCMAKE_BUILD_TYPE=Release "-DZLIB_SOURCE=${TOVELA_DEPS_DIR}/src/zlib-source"
    "-DLIBDEFLATE_SOURCE=${TOVELA_DEPS_DIR}/src/libdeflate-source"
  INSTALL_COMMAND ""
  # Its sources are the walk's: the inner build decides what changed.
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS "${TOVELA_ARCHIVE_CHECK}"
  LOG_CONFIGURE TRUE
  LOG_OUTPUT_ON_FAILURE TRUE)
