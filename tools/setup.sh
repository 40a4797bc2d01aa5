#!/bin/sh
# Installs what the build and the tests need, from Debian's packages only.
# Safe to run again: it only acts on what is missing, and is quick when all is there.
set -eu

PACKAGES="g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
libz-mingw-w64-dev cmake make dpkg-dev googletest xvfb xdotool imagemagick
fonts-wqy-microhei locales python3 python3-pil zip unzip p7zip-full libarchive-tools bc
clang libclang-rt-14-dev llvm-14 osslsigncode openssl"
I386_PACKAGES="wine wine32:i386"

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=""
for p in $PACKAGES $I386_PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

need_update=""
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    need_update=1
fi

# apt-get source needs a deb-src entry for the same suite as the binaries.
SRC_LIST=/etc/apt/sources.list.d/tovela-deb-src.sources
if [ ! -f "$SRC_LIST" ]; then
    as_root sh -c "cat > $SRC_LIST" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need_update=1
fi

if [ -n "$missing" ] || [ -n "$need_update" ]; then
    as_root apt-get update -qq
fi
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    as_root sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/; s/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    as_root locale-gen >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^en_US.utf8$'; then
    as_root sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    as_root locale-gen >/dev/null
fi
echo "setup: all tools present"
