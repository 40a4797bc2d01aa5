# The same inputs give the same installer bytes, from any checkout folder: no paths of
# this machine in the objects, no link time in the PE header, and the release programs
# without symbols or debug sections.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
add_link_options(-Wl,--no-insert-timestamp)
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -s")
