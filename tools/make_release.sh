#!/bin/sh
# Lays out what the translation team uploads, from a finished build:
#   OUT_DIR/tovela_chs_setup.exe     signed when a certificate is given
#   OUT_DIR/database.bin             the checked archive of translated files
#   OUT_DIR/SHA256SUMS               sha256sum of the two (checked with sha256sum -c)
#   OUT_DIR/tovela_chs_VERSION.zip   the three in one folder tovela_chs_VERSION/, ASCII names
# Signing, with Debian's osslsigncode (Authenticode, SHA-256), when TOVELA_SIGN_CERT is set:
#   TOVELA_SIGN_CERT           a PKCS#12 file (.p12/.pfx), or PEM certificates (with TOVELA_SIGN_KEY)
#   TOVELA_SIGN_KEY            the PEM private key, for a PEM certificate
#   TOVELA_SIGN_PASSWORD_FILE  a file holding the password of the .p12 or the key, if it has one
#   TOVELA_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (keeps the signature valid after
#                              the certificate expires); none when empty
# The signature is verified before the sums are made.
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

sign_cert=${TOVELA_SIGN_CERT:-}
if [ -z "$sign_cert" ]; then
    cp "$build/app/tovela_chs_setup.exe" "$files/tovela_chs_setup.exe"
    echo "release: not signed (no TOVELA_SIGN_CERT)"
else
    [ -f "$sign_cert" ] || { echo "release: TOVELA_SIGN_CERT: $sign_cert does not exist" >&2; exit 1; }
    password=""
    if [ -n "${TOVELA_SIGN_PASSWORD_FILE:-}" ]; then
        [ -f "$TOVELA_SIGN_PASSWORD_FILE" ] || {
            echo "release: TOVELA_SIGN_PASSWORD_FILE: $TOVELA_SIGN_PASSWORD_FILE does not exist" >&2
            exit 1
        }
        password="-readpass $TOVELA_SIGN_PASSWORD_FILE"
    fi
    # The certificates the signature must lead to, as PEM, for the check below.
    trusted="$work/trusted.pem"
    case "$sign_cert" in
    *.p12 | *.pfx | *.P12 | *.PFX)
        key_args="-pkcs12 $sign_cert"
        pass_in="pass:"
        [ -n "${TOVELA_SIGN_PASSWORD_FILE:-}" ] && pass_in="file:$TOVELA_SIGN_PASSWORD_FILE"
        openssl pkcs12 -in "$sign_cert" -passin "$pass_in" -nokeys -out "$trusted"
        ;;
    *)
        [ -n "${TOVELA_SIGN_KEY:-}" ] || {
            echo "release: TOVELA_SIGN_CERT is a PEM certificate: give its private key as TOVELA_SIGN_KEY" >&2
            exit 1
        }
        [ -f "$TOVELA_SIGN_KEY" ] || { echo "release: TOVELA_SIGN_KEY: $TOVELA_SIGN_KEY does not exist" >&2; exit 1; }
        key_args="-certs $sign_cert -key $TOVELA_SIGN_KEY"
        cp "$sign_cert" "$trusted"
        ;;
    esac
    [ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >> "$trusted"
    timestamp=""
    [ -n "${TOVELA_SIGN_TIMESTAMP_URL:-}" ] && timestamp="-ts $TOVELA_SIGN_TIMESTAMP_URL"
    link=""
    [ "$forum_host" != forum.example.invalid ] && link="-i https://$forum_host/"
    # shellcheck disable=SC2086
    osslsigncode sign $key_args $password -h sha256 -n "Tovela Chinese translation patch $version" $link $timestamp \
        -in "$build/app/tovela_chs_setup.exe" -out "$files/tovela_chs_setup.exe" >"$work/sign.log" 2>&1 || {
        cat "$work/sign.log" >&2
        echo "release: signing failed" >&2
        exit 1
    }
    osslsigncode verify -CAfile "$trusted" -in "$files/tovela_chs_setup.exe" >"$work/verify.log" 2>&1 || {
        cat "$work/verify.log" >&2
        echo "release: the signed installer does not verify" >&2
        exit 1
    }
    echo "release: signed with $sign_cert and verified"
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
