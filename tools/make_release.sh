#!/bin/sh
# Lays out what the translation team uploads, from a finished build:
#   OUT_DIR/tovela_chs_setup.exe     signed when a certificate is given
#   OUT_DIR/database.bin             the checked archive of translated files
#   OUT_DIR/SHA256SUMS               sha256sum of the two (checked with sha256sum -c)
#   OUT_DIR/tovela_chs_VERSION.zip   the three in one folder tovela_chs_VERSION/, ASCII names
# Signed by tools/sign_installer.sh when TOVELA_SIGN_CERT (a certificate file) or
# TOVELA_SIGN_PKCS11_KEY (a key on a token) is set; the signature is verified before the
# sums are made.
# Usage: tools/make_release.sh BUILD_DIR OUT_DIR
set -eu
build=$(realpath "$1")
out=$(realpath -m "$2")
repo=$(cd "$(dirname "$0")/.." && pwd)
# OUT_DIR holds this release or nothing.
rm -rf "$out" "$out.partial"

. "$build/release_settings.sh"
case "$database_from" in
"the demo archive"*)
    echo "release: database.bin is the demo archive; build with TOVELA_PATCH_DIR or TOVELA_DATABASE first" >&2
    exit 1
    ;;
esac
if [ "$forum_host" = forum.example.invalid ]; then
    echo "release: warning: TOVELA_FORUM_HOST is still the placeholder forum.example.invalid" >&2
fi

name="tovela_chs_$version"
work="$out.partial"
mkdir -p "$work/$name"
trap 'rm -rf "$work"' EXIT
files="$work/$name"

if [ -z "${TOVELA_SIGN_CERT:-}${TOVELA_SIGN_PKCS11_KEY:-}${TOVELA_SIGN_PKCS11_MODULE:-}" ]; then
    cp "$build/app/tovela_chs_setup.exe" "$files/tovela_chs_setup.exe"
    echo "release: not signed (no TOVELA_SIGN_CERT or TOVELA_SIGN_PKCS11_KEY)"
else
    link=""
    [ "$forum_host" != forum.example.invalid ] && link="https://$forum_host/"
    "$repo/tools/sign_installer.sh" "$build/app/tovela_chs_setup.exe" "$files/tovela_chs_setup.exe" "$work" \
        "Tovela Chinese translation patch $version" "$link"
fi

cp "$build/database.bin" "$files/database.bin"
(cd "$files" && sha256sum tovela_chs_setup.exe database.bin >SHA256SUMS)
/usr/bin/python3 "$repo/tools/pack_zip.py" --top "$name" "$files" "$work/$name.zip"
mv "$files" "$out"
mv "$work/$name.zip" "$out/"
echo "release: $out/"
(cd "$out" && sha256sum tovela_chs_setup.exe database.bin "$name.zip")
# Anyone can rebuild the unsigned installer from the same inputs and compare with this.
echo "release: unsigned installer (osslsigncode remove-signature gives it back from the signed one):"
sha256sum "$build/app/tovela_chs_setup.exe"
