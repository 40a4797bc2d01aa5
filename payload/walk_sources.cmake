# The portable sources of reading an archive and walking it into a folder (no
# <windows.h>): built into the installer and, natively (cmake/native_walk.cmake), into
# the fuzzer, the build's archive check and the native tests. The install room is not
# among them: it needs the real disk.
set(TOVELA_ZIP_SOURCES
  attributes.cpp
  end_records.cpp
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
  reserved_names.cpp
)
list(TRANSFORM TOVELA_ZIP_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/zip/")
list(TRANSFORM TOVELA_EXTRACT_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/extract/")
set(TOVELA_WALK_SOURCES ${TOVELA_ZIP_SOURCES} ${TOVELA_EXTRACT_SOURCES})

# What of the install room needs no real disk: why an install failed, the journal's and
# the record's formats and the check for a newer installer's, the long-path form, the retries over any disk, and the check of a file put in place. The rest of
# the room is in payload/CMakeLists.txt; the native tests build these.
set(TOVELA_INSTALL_PORTABLE_SOURCES
  folder_times.cpp
  format_lines.cpp
  in_place_check.cpp
  install_problem.cpp
  install_record.cpp
  journal.cpp
  long_path.cpp
  newer_installer.cpp
  retrying_disk.cpp
)
list(TRANSFORM TOVELA_INSTALL_PORTABLE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/install/")

# Not in the installer. The file system in memory that the native builds run the walk
# on, and the tests (under Wine too) where the real disk would hide what the walk did.
set(TOVELA_MEMORY_FILE_SYSTEM_SOURCES "${CMAKE_CURRENT_LIST_DIR}/extract/memory_file_system.cpp")
# The writer of the archives the reader takes, good and deliberately damaged: the
# fuzzer's seeds and the tests' archives.
set(TOVELA_ZIP_WRITER_SOURCES "${CMAKE_CURRENT_LIST_DIR}/zip/zip_builder.cpp")
