# The tests of portable code: built for Linux with sanitizers by tests/native (make check),
# and into the Wine test programs too, where Windows' own answers (UTF-16 units, the
# system's full paths) meet the same cases.
set(TOVELA_PORTABLE_PAYLOAD_TESTS
  decision_tests.cpp
  install_problem_tests.cpp
  install_record_tests.cpp
  journal_tests.cpp
  reinstall_tests.cpp
  retry_policy_tests.cpp
  archive_kinds_tests.cpp
  transaction_tests.cpp
  walk_tests.cpp
)
list(TRANSFORM TOVELA_PORTABLE_PAYLOAD_TESTS PREPEND "${CMAKE_CURRENT_LIST_DIR}/payload/")
set(TOVELA_PORTABLE_PLATFORM_TESTS "${CMAKE_CURRENT_LIST_DIR}/platform/text_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/platform/path_forms_test.cpp")
set(TOVELA_PORTABLE_ACTION_TESTS "${CMAKE_CURRENT_LIST_DIR}/installer/game_folder_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/installer/hand_over_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/installer/elevated_outcome_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/installer/virtual_store_paths_test.cpp")
