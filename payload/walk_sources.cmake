# The portable sources of reading an archive and walking it into a folder (no
# <windows.h>): built into the installer and, natively, into the fuzzer and the build's
# archive check. The install room is not among them: it needs the real disk.
set(TOVELA_ZIP_SOURCES
  attributes.cpp
  file_times.cpp
  member_decoder.cpp
  member_stream.cpp
  whole_buffers.cpp
  zip_reader.cpp
)
set(TOVELA_EXTRACT_SOURCES
  archive_walk.cpp
  folder_chain.cpp
  member_names.cpp
  member_writer.cpp
  paths.cpp
  progress.cpp
)
list(TRANSFORM TOVELA_ZIP_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/zip/")
list(TRANSFORM TOVELA_EXTRACT_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/extract/")
set(TOVELA_WALK_SOURCES ${TOVELA_ZIP_SOURCES} ${TOVELA_EXTRACT_SOURCES})
