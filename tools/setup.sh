#!/bin/sh
# Installs what the build and the tests need, from Debian's packages only.
# Safe to run again: it only acts on what is missing, and is quick when all is there.
# It sets up Debian 12 (bookworm) and Debian 13 (trixie), natively or under WSL 2: each
# release's own package versions give the same installer bytes on every machine of that
# release (not across the two). On any other system it says what it needs and changes
# nothing.
set -eu

# LLVM's version is in its packages' names (the fuzzer's coverage tools, clang's
# sanitizer runtime), and follows the release.
packages_for() {  # LLVM_VERSION
    echo "g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
libz-mingw-w64-dev cmake make dpkg-dev googletest xvfb xdotool imagemagick
fonts-wqy-microhei locales python3 python3-pil zip unzip p7zip-full libarchive-tools bc
clang libclang-rt-$1-dev llvm-$1 osslsigncode openssl softhsm2 libengine-pkcs11-openssl opensc e2fsprogs"
}
I386_PACKAGES="wine wine32:i386"

system="an unknown system (no /etc/os-release)"
id="" version=""
if [ -r /etc/os-release ]; then
    # shellcheck disable=SC1091
    . /etc/os-release
    system=${PRETTY_NAME:-$ID}
    id=${ID:-}
    version=${VERSION_ID:-}
fi
suite="" llvm=""
if [ "$id" = debian ]; then
    case "$version" in
    12) suite=bookworm llvm=14 ;;
    13) suite=trixie llvm=19 ;;
    esac
fi
if [ -z "$suite" ]; then
    cat >&2 <<EOF
setup: this is $system; tools/setup.sh sets up Debian 12 (bookworm) and Debian 13
(trixie), the systems whose package versions give the same installer bytes as the
team's other builds on the same release.
On Windows, build in the Debian distribution of WSL 2 (README: "Building on Windows").
Elsewhere, use a Debian 12 or 13 machine or container; this script sets it up. On another
system the build needs at least: mingw-w64 for i686 with the posix thread model (GCC 12
or later), CMake 3.20 or later, GNU make, Python 3 with Pillow, zip, 7-Zip, bsdtar,
osslsigncode and OpenSSL; the tests also need Wine with 32-bit support, Xvfb, xdotool,
ImageMagick, the WenQuanYi Micro Hei font, clang with libFuzzer and its LLVM tools,
SoftHSM 2, OpenSC and the PKCS#11 engine for OpenSSL.
EOF
    exit 1
fi
PACKAGES=$(packages_for "$llvm")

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

# apt-get source needs a deb-src entry for the same suite as the binaries; one an
# earlier release wrote (the system upgraded since) is written again.
SRC_LIST=/etc/apt/sources.list.d/tovela-deb-src.sources
if ! grep -qx "Suites: $suite" "$SRC_LIST" 2>/dev/null; then
    as_root sh -c "cat > $SRC_LIST" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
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
