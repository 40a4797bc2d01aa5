# The archive walk and its Win32 file layer build without the window framework, so
# that the bench (and a native build of the walk) can link them alone.
find_package(Threads REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/walk_sources.cmake)

add_library(extraction STATIC ${TOVELA_WALK_SOURCES})
target_link_libraries(extraction PUBLIC minizip zlib_static Threads::Threads)

add_library(extraction_win32 STATIC ${CMAKE_CURRENT_LIST_DIR}/win32_file_system.cpp)
target_link_libraries(extraction_win32 PUBLIC extraction)

# Name decoding needs only the text helpers, not the rest of the platform library.
target_link_libraries(extraction PUBLIC platform_text)

target_sources(payload PRIVATE ${CMAKE_CURRENT_LIST_DIR}/extract_archive.cpp)
target_link_libraries(payload PUBLIC extraction_win32)

# Staging and rollback of one install, on the real disk.
target_sources(extraction_win32 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/win32_staging_disk.cpp)
