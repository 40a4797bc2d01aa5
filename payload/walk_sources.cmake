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
  progress.cpp
  reserved_names.cpp
)
list(TRANSFORM TOVELA_ZIP_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/zip/")
list(TRANSFORM TOVELA_EXTRACT_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/extract/")
set(TOVELA_WALK_SOURCES ${TOVELA_ZIP_SOURCES} ${TOVELA_EXTRACT_SOURCES})

# The install room but for the real disk and the folder claim (payload/CMakeLists.txt):
# the owner of a game folder's work, both transactions, their journal and record, the
# recovery, the retries over any disk. Built into the installer and, natively, into the
# native tests, which run them on the disk in memory.
set(TOVELA_INSTALL_PORTABLE_SOURCES
  folder_journal.cpp
  folder_times.cpp
  gone_members.cpp
  format_lines.cpp
  game_folder_work.cpp
  in_place_check.cpp
  install_record.cpp
  install_transaction.cpp
  journal.cpp
  long_path.cpp
  other_drive.cpp
  prior_install.cpp
  problem.cpp
  recovery.cpp
  retrying_disk.cpp
  side_by_side.cpp
  staging_file_system.cpp
  unchanged_members.cpp
  uninstall_transaction.cpp
)
list(TRANSFORM TOVELA_INSTALL_PORTABLE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/install/")

# Not in the installer. The file system in memory that the native builds run the walk
# on, and the tests (under Wine too) where the real disk would hide what the walk did.
set(TOVELA_MEMORY_FILE_SYSTEM_SOURCES "${CMAKE_CURRENT_LIST_DIR}/extract/memory_file_system.cpp")
# The disk in memory the install's transactions run on in the native tests, which can
# refuse each call as Windows does and stop the process at each step.
set(TOVELA_MEMORY_DISK_SOURCES "${CMAKE_CURRENT_LIST_DIR}/install/memory_disk.cpp")
# The writer of the archives the reader takes, good and deliberately damaged: the
# fuzzer's seeds and the tests' archives.
set(TOVELA_ZIP_WRITER_SOURCES "${CMAKE_CURRENT_LIST_DIR}/zip/zip_builder.cpp")
