# database.bin for dist/: packed from TOVELA_PATCH_DIR, copied from TOVELA_DATABASE, or
# (neither set) the demo archive. Whichever it is, it is checked before it is used, and
# a failed check leaves no database.bin behind.
set(TOVELA_DATABASE_OUT "${CMAKE_BINARY_DIR}/database.bin")
set(unchecked "${CMAKE_BINARY_DIR}/database/unchecked.bin")

# The members' time is part of the bytes: a change of SOURCE_DATE_EPOCH packs again.
set(TOVELA_FILE_TIME "$ENV{SOURCE_DATE_EPOCH}")
if(TOVELA_FILE_TIME STREQUAL "")
  set(TOVELA_FILE_TIME 1717243200)
elseif(NOT TOVELA_FILE_TIME MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${TOVELA_FILE_TIME}\": give seconds since 1970")
endif()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/database/file_time.txt" CONTENT "${TOVELA_FILE_TIME}\n")

if(TOVELA_PATCH_DIR)
  # Looked at on every build: packed again when a file in it is added, removed or changed.
  set(fingerprint "${CMAKE_BINARY_DIR}/database/patch_dir_fingerprint.txt")
  add_custom_target(patch_dir_fingerprint
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/database"
    COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/folder_fingerprint.py" "${TOVELA_PATCH_DIR}" "${fingerprint}"
    BYPRODUCTS "${fingerprint}"
    VERBATIM)
  set(produce COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/pack_zip.py" --time "${TOVELA_FILE_TIME}"
    "${TOVELA_PATCH_DIR}" "${unchecked}")
  set(inputs "${fingerprint}" patch_dir_fingerprint "${CMAKE_SOURCE_DIR}/tools/pack_zip.py"
    "${CMAKE_BINARY_DIR}/database/file_time.txt")
  set(TOVELA_DATABASE_FROM "packed from ${TOVELA_PATCH_DIR}")
  set(comment "Packing and checking database.bin from ${TOVELA_PATCH_DIR}")
  set(shown "database.bin packed from ${TOVELA_PATCH_DIR}")
elseif(TOVELA_DATABASE)
  set(produce COMMAND "${CMAKE_COMMAND}" -E copy "${TOVELA_DATABASE}" "${unchecked}")
  set(inputs "${TOVELA_DATABASE_LINK}" "${TOVELA_INPUT_PATHS}")
  set(TOVELA_DATABASE_FROM "${TOVELA_DATABASE}")
  set(comment "Checking database.bin (${TOVELA_DATABASE})")
  set(shown "TOVELA_DATABASE ${TOVELA_DATABASE}")
else()
  set(produce COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_BINARY_DIR}/demo/database.bin" "${unchecked}")
  set(inputs "${CMAKE_BINARY_DIR}/demo/database.bin" demo_archive)
  set(TOVELA_DATABASE_FROM "the demo archive (set TOVELA_PATCH_DIR or TOVELA_DATABASE for the real one)")
  set(comment "Checking database.bin (the demo archive)")
  set(shown "the demo database.bin")
endif()

add_custom_command(
  OUTPUT "${TOVELA_DATABASE_OUT}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${TOVELA_DATABASE_OUT}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/database"
  ${produce}
  COMMAND "${TOVELA_ARCHIVE_CHECK}" "${unchecked}" "${shown}"
  COMMAND "${CMAKE_COMMAND}" -E rename "${unchecked}" "${TOVELA_DATABASE_OUT}"
  DEPENDS ${inputs} archive_check "${TOVELA_ARCHIVE_CHECK}"
  COMMENT "${comment}"
  VERBATIM)
add_custom_target(database ALL DEPENDS "${TOVELA_DATABASE_OUT}")

# The embedded files are checked again when they change after configuring.
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/generated/inputs_checked"
  COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/check_inputs.py" ${TOVELA_INPUT_CHECKS}
  COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/generated/inputs_checked"
  DEPENDS ${TOVELA_INPUT_FILES} "${CMAKE_SOURCE_DIR}/tools/check_inputs.py"
  COMMENT "Checking the pictures, icon and launcher"
  VERBATIM)
add_custom_target(input_check DEPENDS "${CMAKE_BINARY_DIR}/generated/inputs_checked")
add_dependencies(installer_resources input_check)

# What make release reads: the version, where database.bin came from, the forum, the
# time of the release (the members' time, which a signing takes too) and the launcher the
# installer carries. Sourced by the
# shell: each value is quoted whole, an apostrophe in it ('Team's patch') included.
function(shell_quoted out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()
set(release_settings "")
foreach(pair IN ITEMS "version;TOVELA_VERSION_TEXT" "database_from;TOVELA_DATABASE_FROM"
    "forum_host;TOVELA_FORUM_HOST" "release_time;TOVELA_FILE_TIME" "launcher;TOVELA_EMBEDDED_LAUNCHER")
  list(GET pair 0 shell_name)
  list(GET pair 1 variable)
  shell_quoted(quoted "${${variable}}")
  string(APPEND release_settings "${shell_name}=${quoted}\n")
endforeach()
# Written as it is (no @...@ substitution), and only when it changed.
set(release_settings_file "${CMAKE_BINARY_DIR}/release_settings.sh")
set(old_release_settings "")
if(EXISTS "${release_settings_file}")
  file(READ "${release_settings_file}" old_release_settings)
endif()
if(NOT old_release_settings STREQUAL release_settings)
  file(WRITE "${release_settings_file}" "${release_settings}")
endif()
