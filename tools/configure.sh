#!/bin/sh
# Configures the build with the settings given to make: their names as arguments, their
# values, whole (spaces, brackets and all), in the environment. Path settings go through
# tools/team_path.sh; the rest go to CMake as given. Settings not named keep the value
# the build folder remembers.
# Usage: tools/configure.sh BUILD_DIR TOOLCHAIN_FILE [SETTING ...]
set -eu
build=$1
toolchain=$2
shift 2
repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$(realpath "$toolchain")
# CMake takes no # in the path of a file it builds, nor in a definition it passes on.
for folder in "$repo" "$(realpath -m "$build")"; do
    case "$folder" in
    *"#"*)
        printf 'configure: the folder %s has a # in its path, which CMake cannot build in: move the clone (or give BUILD=) to a folder without one\n' "$folder" >&2
        exit 1
        ;;
    esac
done

count=$#
for name; do
    case "$name" in
    *[!A-Z0-9_]*) echo "configure: $name is not a setting name" >&2; exit 1 ;;
    esac
    eval "value=\${$name-}"
    kind=$(awk -F'|' -v name="$name" '{ gsub(/[ \t]/, "", $1); gsub(/[ \t]/, "", $3) } $1 == name { print $3 }' \
        "$repo/cmake/settings.list")
    case "$kind" in
    file | folder) value=$("$repo/tools/team_path.sh" "$name" "$value") ;;
    esac
    set -- "$@" "-D$name=$value"
done
shift "$count"
exec cmake -S "$repo" -B "$build" "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "$@"
