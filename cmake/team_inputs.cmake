# Checks the translation team's settings when the build is configured, and derives the
# forms the sources need. A setting that cannot work stops here, naming the setting.
find_program(SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The version: one to four numbers of 0 to 65535; missing ones are 0 ("1.1" is 1.1.0.0).
if(NOT TOVELA_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "TOVELA_VERSION is \"${TOVELA_VERSION}\": give one to four numbers separated by dots, such as 1.1 or 1.1.0.2")
endif()
# "1.02" would be 1.2 in the version block and 1.02 in the title: one spelling per number.
if(TOVELA_VERSION MATCHES "(^|\\.)0[0-9]")
  message(FATAL_ERROR "TOVELA_VERSION is \"${TOVELA_VERSION}\": a number with a leading zero reads as another one in Windows' version block (02 is 2): write each number without one, such as 1.2 or 1.10")
endif()
string(REPLACE "." ";" version_parts "${TOVELA_VERSION}")
list(LENGTH version_parts version_length)
while(version_length LESS 4)
  list(APPEND version_parts 0)
  math(EXPR version_length "${version_length} + 1")
endwhile()
foreach(part IN LISTS version_parts)
  if(part GREATER 65535)
    message(FATAL_ERROR "TOVELA_VERSION is \"${TOVELA_VERSION}\": each number must be 65535 or less")
  endif()
endforeach()
list(JOIN version_parts "," TOVELA_VERSION_COMMAS)
list(JOIN version_parts "." TOVELA_VERSION_TEXT)
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
list(GET version_parts 3 build)
# The product name and the start window's title name the release by its first two numbers.
set(TOVELA_VERSION_SHORT "${major}.${minor}")
math(EXPR TOVELA_VERSION_MS "(${major} << 16) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR TOVELA_VERSION_LS "(${patch} << 16) | ${build}" OUTPUT_FORMAT HEXADECIMAL)

# The forum: a host name, a thread number, and a board name that the forum reads as GBK.
if(NOT TOVELA_FORUM_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "TOVELA_FORUM_HOST is \"${TOVELA_FORUM_HOST}\": give the forum's host name only, such as tieba.example.com (no https://, no path)")
endif()
if(NOT TOVELA_RELEASE_THREAD MATCHES "^[0-9]+$")
  message(FATAL_ERROR "TOVELA_RELEASE_THREAD is \"${TOVELA_RELEASE_THREAD}\": give the thread's number only")
endif()
execute_process(
  COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/check_team_text.py" TOVELA_BOARD_NAME "${TOVELA_BOARD_NAME}" --gbk-query
  OUTPUT_VARIABLE TOVELA_BOARD_QUERY RESULT_VARIABLE board_result)
if(NOT board_result EQUAL 0)
  message(FATAL_ERROR "TOVELA_BOARD_NAME: the forum reads the board's name as GBK (above)")
endif()
# The group's name and the author: the author ends the start window's title, which must
# fit its 1000-pixel title bar; the group's name is the file's and the shortcut's
# description, which Explorer shows in one line of its details.
foreach(text IN ITEMS "TOVELA_AUTHOR;16" "TOVELA_GROUP_NAME;32")
  list(GET text 0 setting)
  list(GET text 1 most)
  execute_process(
    COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/check_team_text.py" ${setting} "${${setting}}" --max ${most}
    RESULT_VARIABLE text_result)
  if(NOT text_result EQUAL 0)
    message(FATAL_ERROR "${setting} cannot go into the installer (above)")
  endif()
endforeach()
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  if(TOVELA_FORUM_HOST STREQUAL "forum.example.invalid")
    message(WARNING "TOVELA_FORUM_HOST is the placeholder forum.example.invalid: the installer's two link buttons lead nowhere. Set it to the group's forum before a release.")
  endif()
  if(TOVELA_RELEASE_THREAD STREQUAL "0000000000")
    message(WARNING "TOVELA_RELEASE_THREAD is the placeholder 0000000000: set it to the release thread's number before a release.")
  endif()
endif()

# The translated data: a folder to pack or a ready archive, not both.
if(TOVELA_PATCH_DIR AND TOVELA_DATABASE)
  message(FATAL_ERROR "TOVELA_PATCH_DIR and TOVELA_DATABASE are both set: give the translated files either as a folder or as a ready archive (set the other to empty)")
endif()
if(TOVELA_PATCH_DIR AND NOT IS_DIRECTORY "${TOVELA_PATCH_DIR}")
  message(FATAL_ERROR "TOVELA_PATCH_DIR: the folder ${TOVELA_PATCH_DIR} does not exist")
endif()

# Files to embed: they must exist and be what the program can use.
set(TOVELA_INPUT_CHECKS
  jpeg TOVELA_START_BACKGROUND "${TOVELA_START_BACKGROUND}"
  jpeg TOVELA_DIALOG_BANNER "${TOVELA_DIALOG_BANNER}"
  ico TOVELA_WINDOW_ICON "${TOVELA_WINDOW_ICON}")
if(TOVELA_LAUNCHER)
  list(APPEND TOVELA_INPUT_CHECKS exe TOVELA_LAUNCHER "${TOVELA_LAUNCHER}")
endif()
set(missing_inputs "")
foreach(setting IN ITEMS TOVELA_START_BACKGROUND TOVELA_DIALOG_BANNER TOVELA_WINDOW_ICON TOVELA_LAUNCHER TOVELA_DATABASE)
  if(${setting} AND (NOT EXISTS "${${setting}}" OR IS_DIRECTORY "${${setting}}"))
    string(APPEND missing_inputs "\n  ${setting}: the file ${${setting}} does not exist")
  endif()
endforeach()
if(missing_inputs)
  message(FATAL_ERROR "Files the build needs are missing:${missing_inputs}")
endif()
# Its warnings are left to the build step, which shows them once for each file given.
execute_process(COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/check_inputs.py" --no-warnings ${TOVELA_INPUT_CHECKS}
  RESULT_VARIABLE inputs_result)
if(NOT inputs_result EQUAL 0)
  message(FATAL_ERROR "The files above cannot go into the installer")
endif()
