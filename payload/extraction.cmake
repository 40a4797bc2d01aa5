# The archive walk and its Win32 file layer build without the window framework, so
# that the bench (and a native build of the walk) can link them alone.
find_package(Threads REQUIRED)

add_library(extraction STATIC
  ${CMAKE_CURRENT_LIST_DIR}/archive_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_times.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_chain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/member_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/member_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/member_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/member_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zip_reader.cpp
)
target_link_libraries(extraction PUBLIC minizip zlib_static Threads::Threads)

add_library(extraction_win32 STATIC ${CMAKE_CURRENT_LIST_DIR}/win32_file_system.cpp)
target_link_libraries(extraction_win32 PUBLIC extraction)

# Name decoding needs only the text helpers, not the rest of the platform library.
target_link_libraries(extraction PUBLIC platform_text)

target_sources(payload PRIVATE ${CMAKE_CURRENT_LIST_DIR}/extract_archive.cpp)
target_link_libraries(payload PUBLIC extraction_win32)

# Staging and rollback of one install.
target_sources(extraction PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/staging_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/long_path.cpp)
target_sources(extraction_win32 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win32_staging_disk.cpp)
