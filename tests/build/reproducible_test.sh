#!/bin/sh
# Two copies of this source tree, in folders of different names and depths (the second
# named as Windows users name folders: a space, brackets, an apostrophe, &, Chinese), build
# the installer with the same default settings: the installer, the stand-in launcher it
# embeds, the compiled resources and the demo archive must be the same bytes, hold no
# path of either folder, and the installer no symbols or debug sections.
# Usage: reproducible_test.sh REPO WORK_DIR DEPS_DIR
set -eu
repo=$(realpath "$1")
work=$(realpath -m "$2")
deps=$(realpath "$3")
rm -rf "$work"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

set -- "$work/one" "$work/Team's clone (2) [x] & co/在 a/deeper folder/two"
for clone; do
    mkdir -p "$clone/src" "$clone/build/deps/src"
    # The files of the working tree as git sees them, edits included; no build output.
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf -) |
        tar -xf - -C "$clone/src"
    # The third-party cache, copied so that each clone compiles minizip from its own path.
    cp -a "$deps/prefix" "$clone/build/deps/"
    cp -a "$deps/src/zlib-source" "$clone/build/deps/src/"
    # A plain configure, as the README gives it: the toolchain comes by itself.
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS cmake -S "$clone/src" -B "$clone/build" >"$clone/configure.log" 2>&1 ||
        { cat "$clone/configure.log" >&2; fail "configuring $clone"; }
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS cmake --build "$clone/build" -j "$(nproc)" \
        --target tovela_chs_setup demo_archive >"$clone/build.log" 2>&1 ||
        { cat "$clone/build.log" >&2; fail "building $clone"; }
done

first=$1
second=$2
resources=app/CMakeFiles/installer_resources.dir/__/generated/resources.rc.res
for file in app/tovela_chs_setup.exe payload/launcher/tovela_chs.exe "$resources" demo/database.bin; do
    [ -f "$first/build/$file" ] || fail "no $file in $first/build"
    cmp "$first/build/$file" "$second/build/$file" || fail "$file differs between the two clones"
done
for clone; do
    for file in app/tovela_chs_setup.exe payload/launcher/tovela_chs.exe; do
        if grep -qF "$clone" "$clone/build/$file"; then fail "$file holds the path $clone"; fi
    done
done
exe="$first/build/app/tovela_chs_setup.exe"
if i686-w64-mingw32-objdump -h "$exe" | grep -qi debug; then fail "the installer has debug sections"; fi
[ -z "$(i686-w64-mingw32-nm "$exe" 2>/dev/null)" ] || fail "the installer has symbols"
echo "the two clones built the same installer: $(sha256sum "$exe" | cut -d' ' -f1)"
