#!/bin/sh
# make's and CMake's handling of the team's settings, in a build tree of this test's own:
# mistyped names and values no tool can carry stop make before anything is built; paths
# with spaces, brackets and Chinese, and a Windows path under a stand-in WSL, build and
# are remembered exactly; the group's name, the author and the version reach the title,
# the version block, the manifest and the shortcut's description.
# Usage: settings_test.sh REPO WORK_DIR DEPS_DIR
set -eu
repo=$(realpath "$1")
deps=$(realpath "$3")
. "$repo/tests/build/team_make.sh"
team_tree "$2"
texts="$repo/tests/build/installer_texts.py"

# Refused before anything is built: MESSAGE|ENVIRONMENT|MAKE ARGUMENT (one each, may be empty).
cat >"$work/refusals.txt" <<'EOF2'
TOVELA_VERSON: no such setting; did you mean TOVELA_VERSION?||TOVELA_VERSON=1.3
TOVLEA_VERSION: no such setting; did you mean TOVELA_VERSION?||TOVLEA_VERSION=1.3
tovela_launcher: no such setting; did you mean TOVELA_LAUNCHER?||tovela_launcher=x.exe
TOVELA_LAUNCHR: no such setting; did you mean TOVELA_LAUNCHER?|TOVELA_LAUNCHR=x.exe|
TOVELA_PATCH_DIR: its value holds a semicolon||TOVELA_PATCH_DIR=/tmp/a;b
TOVELA_GROUP_NAME: its value holds a double quote||TOVELA_GROUP_NAME=岚舟"汉化组
TOVELA_LAUNCHER: its value holds a dollar sign||TOVELA_LAUNCHER=/tmp/$$HOME/x.exe
TOVELA_LAUNCHER: C:\Users\Xiao Lin\tovela_chs.exe is a Windows path, and this is not WSL||TOVELA_LAUNCHER=C:\Users\Xiao Lin\tovela_chs.exe
EOF2
while IFS='|' read -r message environment argument; do
    # shellcheck disable=SC2086
    if env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS $environment make -C "$repo" --no-print-directory BUILD="$build" \
        DIST="$dist" TOVELA_DEPS_DIR="$deps" ${argument:+"$argument"} build >"$log" 2>&1; then
        cat "$log" >&2
        fail "make $environment $argument succeeded"
    fi
    grep -qF -- "$message" "$log" || { cat "$log" >&2; fail "make $environment $argument did not say: $message"; }
    [ ! -e "$build" ] || fail "make $environment $argument configured a build"
    printf 'refused as it should be: %s\n' "$message"
done <"$work/refusals.txt"

# CMake refuses an unknown name too, and forgets it, so that the next configure works.
if env -u MAKEFLAGS cmake -S "$repo" -B "$work/cmake" -DTOVELA_VERSON=1.3 >"$log" 2>&1; then
    fail "cmake -DTOVELA_VERSON succeeded"
fi
grep -qF "TOVELA_VERSON: no such setting; did you mean TOVELA_VERSION?" "$log" || { cat "$log" >&2; fail "cmake did not name TOVELA_VERSON"; }
if grep -q TOVELA_VERSON "$work/cmake/CMakeCache.txt"; then fail "TOVELA_VERSON stayed in the cache"; fi
rm -rf "$work/cmake"

# The team's files in folders as Windows users name them; the banner named in Windows
# form, through a stand-in wslpath that maps C:\ to $work/mnt/c/.
patch="$work/My Patch/汉化 文件 (2)"
pictures="$work/新建文件夹 (2)/[图片] 最终版"
mkdir -p "$patch/data" "$pictures" "$work/mnt/c/Users/Xiao Lin" "$work/wsl"
echo "patch data" >"$patch/patch.xp3"
echo "说明" >"$patch/data/说明 (1).txt"
cp "$repo/assets/start_background.jpg" "$pictures/start background.jpg"
cp "$repo/assets/dialog_banner.jpg" "$work/mnt/c/Users/Xiao Lin/banner (final).jpg"
# The folder it maps to comes through the environment: this tree's own path may hold
# an apostrophe or an &.
cat >"$work/wsl/wslpath" <<'EOF2'
#!/bin/sh
[ "$1" = -u ] || exit 1
printf '%s%s\n' "$WSLPATH_STAND_IN_C" "$(printf '%s' "${2#C:}" | tr '\\' /)"
EOF2
chmod +x "$work/wsl/wslpath"
export WSLPATH_STAND_IN_C="$work/mnt/c"
PATH="$work/wsl:$PATH" team_make build TOVELA_PATCH_DIR="$patch" TOVELA_START_BACKGROUND="$pictures/start background.jpg" \
    'TOVELA_DIALOG_BANNER=C:\Users\Xiao Lin\banner (final).jpg' \
    TOVELA_GROUP_NAME=星河汉化组 TOVELA_AUTHOR=小林 TOVELA_BOARD_NAME=星河吧 TOVELA_VERSION=1.2 >"$log" 2>&1 ||
    { cat "$log" >&2; fail "make with paths of spaces, brackets and Chinese"; }

remembered() {  # LABEL
    for entry in "TOVELA_PATCH_DIR:PATH=$patch" "TOVELA_START_BACKGROUND:FILEPATH=$pictures/start background.jpg" \
        "TOVELA_DIALOG_BANNER:FILEPATH=$work/mnt/c/Users/Xiao Lin/banner (final).jpg" "TOVELA_GROUP_NAME:STRING=星河汉化组"; do
        grep -qxF "$entry" "$build/CMakeCache.txt" || fail "$1: the build does not remember $entry"
    done
    /usr/bin/python3 "$repo/tools/pack_zip.py" "$patch" "$work/expected.bin"
    cmp "$dist/database.bin" "$work/expected.bin" || fail "$1: database.bin is not the packed folder"
}
remembered "first build"
# A later make without settings keeps them, and a changed file in the folder is packed again.
echo "more patch data" >>"$patch/patch.xp3"
team_make build >"$log" 2>&1 || { cat "$log" >&2; fail "make again without settings"; }
remembered "second build"
echo "paths with spaces, brackets and Chinese: built and remembered"

exe="$dist/tovela_chs_setup.exe"
/usr/bin/python3 "$texts" "$exe" has-constant "《Tovela》汉化1.2安装与卸载程序 By小林" || fail "the start window's title"
/usr/bin/python3 "$texts" "$exe" has-constant "星河汉化组" || fail "the shortcut's description"
[ "$(/usr/bin/python3 "$texts" "$exe" version-string FileDescription)" = 星河汉化组 ] || fail "the version block's description"
[ "$(/usr/bin/python3 "$texts" "$exe" version-string ProductVersion)" = 1.2.0.0 ] || fail "the version block's version"
/usr/bin/python3 "$texts" "$exe" manifest >"$work/manifest.xml"
grep -qF 'name="LanZhou.Tovela.ChsSetup" version="1.2.0.0"' "$work/manifest.xml" || fail "the manifest's version"
grep -qF '<description>《Tovela》汉化1.2安装与卸载程序</description>' "$work/manifest.xml" || fail "the manifest's description"
if /usr/bin/python3 "$texts" "$exe" has-constant "岚舟汉化组"; then fail "the default group's name is still in the program"; fi
echo "the group's name, the author and the version are in the title, the version block, the manifest and the shortcut"
