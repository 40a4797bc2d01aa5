#!/bin/sh
# Lays out what the translation team uploads, from a finished build:
#   OUT_DIR/tovela_chs_setup.exe     signed when a certificate is given
#   OUT_DIR/database.bin             the checked archive of translated files
#   OUT_DIR/SHA256SUMS               sha256sum of the two (checked with sha256sum -c)
#   OUT_DIR/tovela_chs_VERSION.zip   the three in one folder tovela_chs_VERSION/, ASCII names
# Signed by tools/sign_installer.sh when any TOVELA_SIGN_ setting is given: first the
# launcher the installer carries (a team's launcher that is signed already is carried as
# it is), then the installer built around it; both signatures are verified before the sums
# are made, and signed at the release's own time, so that the same inputs and key give the
# same bytes. OUT_DIR holds this release or nothing, whatever step fails.
# Usage: tools/make_release.sh BUILD_DIR OUT_DIR
set -eu
build=$(realpath "$1")
out=$(realpath -m "$2")
repo=$(cd "$(dirname "$0")/.." && pwd)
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
logs="$build/release-logs"
rm -rf "$logs"
mkdir -p "$logs"

# A signing setting that needs another names the one missing, rather than releasing unsigned.
given=""
for setting in CERT KEY PASSWORD_FILE PKCS11_MODULE PKCS11_KEY PKCS11_CERT PIN_FILE TIMESTAMP_URL; do
    eval "value=\${TOVELA_SIGN_$setting:-}"
    [ -z "$value" ] || given="$given $setting"
done
needs() {  # SETTING WHAT-IT-NEEDS MESSAGE
    case " $given " in
    *" $1 "*) case " $given " in *" $2 "*) ;; *) echo "release: $3" >&2; exit 1 ;; esac ;;
    esac
}
needs KEY CERT "TOVELA_SIGN_KEY is given without TOVELA_SIGN_CERT: give the certificate the key belongs to as TOVELA_SIGN_CERT (nothing was signed or released)"
needs PIN_FILE PKCS11_MODULE "TOVELA_SIGN_PIN_FILE is given without TOVELA_SIGN_PKCS11_MODULE and TOVELA_SIGN_PKCS11_KEY: a PIN is for a token (nothing was signed or released)"
needs PKCS11_CERT PKCS11_MODULE "TOVELA_SIGN_PKCS11_CERT is given without TOVELA_SIGN_PKCS11_MODULE and TOVELA_SIGN_PKCS11_KEY (nothing was signed or released)"
case " $given " in
*" PKCS11_MODULE "* | *" PKCS11_KEY "*) ;;
*)
    needs PASSWORD_FILE CERT "TOVELA_SIGN_PASSWORD_FILE is given without TOVELA_SIGN_CERT: give the certificate it opens (nothing was signed or released)"
    needs TIMESTAMP_URL CERT "TOVELA_SIGN_TIMESTAMP_URL is given without TOVELA_SIGN_CERT: give the certificate to sign with (nothing was signed or released)"
    ;;
esac

# Whether a program carries an Authenticode signature: the PE header's certificate table.
is_signed() {
    /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 60)[0]
magic = struct.unpack_from("<H", data, pe + 24)[0]
table = pe + 24 + (96 if magic == 0x10B else 112) + 4 * 8
sys.exit(0 if struct.unpack_from("<II", data, table)[1] > 0 else 1)
PY
}

if [ -z "$given" ]; then
    cp "$build/app/tovela_chs_setup.exe" "$files/tovela_chs_setup.exe"
    echo "release: not signed (no TOVELA_SIGN_CERT or TOVELA_SIGN_PKCS11_KEY)"
else
    link=""
    [ "$forum_host" != forum.example.invalid ] && link="https://$forum_host/"
    sign() {  # UNSIGNED SIGNED DESCRIPTION
        "$repo/tools/sign_installer.sh" "$1" "$2" "$work" "$logs" "$3" "$release_time" "$link"
    }
    # Smart App Control and scanners judge the launcher when it first starts, after the
    # installer's checks: it is signed before the installer carries it.
    mkdir -p "$build/release-launcher"
    carried="$build/release-launcher/tovela_chs.exe"
    rm -f "$carried"
    signed_here=""
    if is_signed "$launcher"; then
        cp "$launcher" "$carried"
        # Verified as players' Windows would: against the team's certificate or the
        # authorities this machine trusts.
        if [ -n "${TOVELA_SIGN_CERT:-}" ] && [ "$(/usr/bin/python3 "$repo/tools/signing_file_kind.py" "$TOVELA_SIGN_CERT")" = certificate ]; then
            cat "$TOVELA_SIGN_CERT" >"$work/launcher-trusted.pem"
        else
            : >"$work/launcher-trusted.pem"
        fi
        [ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$work/launcher-trusted.pem"
        osslsigncode verify -CAfile "$work/launcher-trusted.pem" -in "$carried" >"$logs/verify-launcher.log" 2>&1 || {
            echo "release: TOVELA_LAUNCHER: $launcher is signed, and its signature does not verify against the team's certificate or an authority this machine trusts (osslsigncode's words: $logs/verify-launcher.log)" >&2
            exit 1
        }
        echo "release: the launcher is signed already, and carried as it is"
    else
        sign "$launcher" "$carried" "Tovela Chinese translation patch $version launcher"
        signed_here=1
    fi
    cmake --build "$build" --target tovela_chs_setup_release -- --no-print-directory >"$logs/build-release-installer.log" 2>&1 || {
        echo "release: building the installer around the signed launcher failed (its log: $logs/build-release-installer.log)" >&2
        exit 1
    }
    sign "$build/app/release/tovela_chs_setup.exe" "$files/tovela_chs_setup.exe" "Tovela Chinese translation patch $version"
    # What players get: the installer carries the launcher signed and verified above.
    /usr/bin/python3 - "$files/tovela_chs_setup.exe" "$carried" <<'PY' || { echo "release: the signed installer does not carry the signed launcher" >&2; exit 1; }
import sys
sys.exit(0 if open(sys.argv[2], "rb").read() in open(sys.argv[1], "rb").read() else 1)
PY
fi

# Each signature taken off gives the unsigned program back: the installer's gives the one
# built around the signed launcher, the launcher's the launcher the build made. Checked
# before anything is in OUT_DIR.
if [ -n "$given" ]; then
    osslsigncode remove-signature -in "$files/tovela_chs_setup.exe" -out "$work/installer.exe" \
        >"$logs/remove-signature.log" 2>&1 && cmp -s "$work/installer.exe" "$build/app/release/tovela_chs_setup.exe" || {
        echo "release: the signed installer is not the built one plus a signature (osslsigncode's words: $logs/remove-signature.log)" >&2
        exit 1
    }
    if [ -n "$signed_here" ]; then
        osslsigncode remove-signature -in "$carried" -out "$work/launcher.exe" >>"$logs/remove-signature.log" 2>&1 &&
            cmp -s "$work/launcher.exe" "$launcher" || {
            echo "release: the signed launcher is not the built one plus a signature (osslsigncode's words: $logs/remove-signature.log)" >&2
            exit 1
        }
    fi
fi

cp "$build/database.bin" "$files/database.bin"
(cd "$files" && sha256sum tovela_chs_setup.exe database.bin >SHA256SUMS)
/usr/bin/python3 "$repo/tools/pack_zip.py" --time "$release_time" --top "$name" "$files" "$work/$name.zip"
mv "$work/$name.zip" "$files/"
mv "$files" "$out"
echo "release: $out/"
# The same inputs give the same bytes on the same Debian release, not across releases.
system=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-$ID}") || system="an unknown system"
echo "release: built on $system ($(cat /etc/debian_version 2>/dev/null || echo "no /etc/debian_version"))"
(cd "$out" && sha256sum tovela_chs_setup.exe database.bin "$name.zip")
# Anyone can rebuild the unsigned installer from the same inputs and compare with these.
if [ -z "$given" ]; then
    echo "release: the installer is the build's own (make, from the same inputs):"
    sha256sum "$build/app/tovela_chs_setup.exe"
elif [ -n "$signed_here" ]; then
    echo "release: with every signature removed (the launcher's too), the installer is the build's own (make, from the same inputs), and its launcher:"
    sha256sum "$build/app/tovela_chs_setup.exe" "$launcher"
else
    echo "release: with the installer's signature removed, the installer is the build's own (make, from the same inputs), with the team's signed launcher:"
    sha256sum "$build/app/tovela_chs_setup.exe" "$launcher"
fi
