#!/bin/sh
# Prints the path a path setting names, as the build uses it: absolute (a relative one is
# taken from the current folder, as make's), and a Windows form (C:\..., \\server\...)
# turned into its /mnt/... form under WSL, where wslpath does that; elsewhere a Windows
# form is refused, since no Linux tool can open it. An empty value stays empty.
# Usage: tools/team_path.sh SETTING VALUE
set -eu
setting=$1
value=$2
newline='
'
case "$value" in
*";"* | *'$'* | *'"'* | *"$newline"*)
    printf '%s: the path %s holds a character (; $ " or a line break) that no value can carry through make, CMake and the resource compiler; rename the file or folder\n' \
        "$setting" "$value" >&2
    exit 1
    ;;
"")
    exit 0
    ;;
[A-Za-z]:[\\/]* | [A-Za-z]: | \\\\*)
    if command -v wslpath >/dev/null 2>&1; then
        converted=$(wslpath -u "$value") || {
            printf '%s: wslpath cannot convert the Windows path %s\n' "$setting" "$value" >&2
            exit 1
        }
        printf '%s\n' "$converted"
        exit 0
    fi
    printf "%s: %s is a Windows path, and this is not WSL (no wslpath): give the file's path on this machine; under WSL, Windows files are under /mnt/c/...\n" \
        "$setting" "$value" >&2
    exit 1
    ;;
esac
realpath -m -s -- "$value"
