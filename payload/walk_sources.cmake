# The archive walk and the install transaction: portable sources without <windows.h>,
# built into the installer and, natively, into the fuzzer.
set(TOVELA_WALK_SOURCES
  archive_walk.cpp
  attributes.cpp
  file_times.cpp
  folder_chain.cpp
  install_transaction.cpp
  long_path.cpp
  member_decoder.cpp
  member_names.cpp
  member_stream.cpp
  member_writer.cpp
  progress.cpp
  staging_file_system.cpp
  zip_reader.cpp
)
list(TRANSFORM TOVELA_WALK_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
