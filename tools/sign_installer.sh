#!/bin/sh
# Signs a program (the installer, or the launcher it carries) with Authenticode (SHA-256,
# Debian's osslsigncode) and checks the signature, for make release. The signing time is
# TIME, the release's own, so that the same program, key and time give the same bytes.
# The signing settings come from the environment:
#   TOVELA_SIGN_CERT           a PKCS#12 file (.p12/.pfx), or a PEM certificate (with its chain)
#   TOVELA_SIGN_KEY            the PEM private key, for a PEM certificate
#   TOVELA_SIGN_PASSWORD_FILE  a file holding the password of the .p12 or the key, if it has one
#   TOVELA_SIGN_PKCS11_MODULE  the PKCS#11 module of a token that holds the key; then
#   TOVELA_SIGN_PKCS11_KEY     the key's id on the token (hex) or its pkcs11: URI,
#   TOVELA_SIGN_PIN_FILE       a file holding the token's PIN, and either TOVELA_SIGN_CERT
#                              (a certificate file) or
#   TOVELA_SIGN_PKCS11_CERT    the certificate's id or URI on the token
#   TOVELA_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server; none when empty
# Each refusal names the setting and the cause, in one line at the end; what a tool said
# is kept in a log file in LOG_DIR, which that line names. Causes are told apart by the
# files' own bytes (tools/signing_file_kind.py, tools/certificate_facts.py) and by the
# tools' exit statuses, never by OpenSSL's wording, which changes with its version and the
# locale. A password or PIN file is read as Notepad saves it too: a UTF-8 BOM before it
# and a line end (CRLF or LF) after it are not part of it.
# Usage: tools/sign_installer.sh UNSIGNED SIGNED WORK_DIR LOG_DIR DESCRIPTION TIME [URL]
set -eu
unsigned=$1
signed=$2
work=$3
logs=$4
description=$5
signing_time=$6
url=${7:-}
tools=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$logs"

refuse() {
    printf 'release: %s\n' "$*" >&2
    exit 1
}

# secret SETTING FILE: the password or PIN in FILE as the tools must read it, in a file of
# the work folder that only this user can read.
secret() {
    clean="$work/$1"
    (umask 077 && /usr/bin/python3 - "$2" "$clean" <<'PY') || refuse "$1: $2 cannot be read"
import sys
data = open(sys.argv[1], "rb").read()
if data.startswith(b"\xef\xbb\xbf"):
    data = data[3:]
for end in (b"\r\n", b"\n", b"\r"):
    if data.endswith(end):
        data = data[: -len(end)]
        break
open(sys.argv[2], "wb").write(data + b"\n")
PY
    printf '%s\n' "$clean"
}

# The certificate that signs, checked for what players' Windows will check: its dates
# now, and that it was made for code signing.
check_signer() {  # SETTING CERTIFICATE [SHOWN]
    shown=${3:-$2}
    verdict=$(/usr/bin/python3 "$tools/certificate_facts.py" "$2") || refuse "$1: $shown holds no certificate that can be read"
    [ "$verdict" = ok ] || refuse "$1: the certificate $shown is $verdict"
}

# path SETTING: the setting's file, as the build takes paths; refused when missing.
path() {
    eval "given=\${$1:-}"
    [ -n "$given" ] || return 0
    file=$("$tools/team_path.sh" "$1" "$given")
    [ -f "$file" ] || refuse "$1: the file $file does not exist"
    printf '%s\n' "$file"
}

kind_of() {
    /usr/bin/python3 "$tools/signing_file_kind.py" "$1"
}

cert=$(path TOVELA_SIGN_CERT)
key=$(path TOVELA_SIGN_KEY)
password_given=$(path TOVELA_SIGN_PASSWORD_FILE)
password_file=""
[ -z "$password_given" ] || password_file=$(secret TOVELA_SIGN_PASSWORD_FILE "$password_given")
module=$(path TOVELA_SIGN_PKCS11_MODULE)
pin_given=$(path TOVELA_SIGN_PIN_FILE)
pin_file=""
[ -z "$pin_given" ] || pin_file=$(secret TOVELA_SIGN_PIN_FILE "$pin_given")
token_key=${TOVELA_SIGN_PKCS11_KEY:-}
token_cert=${TOVELA_SIGN_PKCS11_CERT:-}
# The certificates the signature must lead to, as PEM, for the check at the end.
trusted="$work/trusted.pem"
: >"$trusted"

# A token's object: a pkcs11: URI as given, or an id in hex.
token_uri() {  # SETTING VALUE TYPE
    case "$2" in
    pkcs11:*) printf '%s\n' "$2" ;;
    *[!0-9A-Fa-f]* | "") refuse "$1 is \"$2\": give the object's id in hex (such as 01) or its pkcs11: URI" ;;
    *) printf 'pkcs11:id=%s;type=%s\n' "$(printf '%s' "$2" | sed 's/../%&/g')" "$3" ;;
    esac
}

# The public key a certificate or a private key holds, for comparing the two.
certificate_public_key() {
    openssl x509 -in "$1" -noout -pubkey
}

check_certificate_file() {  # SETTING FILE
    [ "$(kind_of "$2")" = certificate ] ||
        refuse "$1: $2 is not a certificate: give the code-signing certificate, as PEM (with its chain) or as a .p12 file with its key"
    openssl x509 -in "$2" -noout 2>/dev/null || openssl x509 -inform DER -in "$2" -noout 2>/dev/null ||
        refuse "$1: $2 is a damaged certificate"
}

if [ -n "$module" ] || [ -n "$token_key" ]; then
    [ -n "$module" ] || refuse "TOVELA_SIGN_PKCS11_KEY is set: give the token's PKCS#11 module as TOVELA_SIGN_PKCS11_MODULE"
    [ -n "$token_key" ] || refuse "TOVELA_SIGN_PKCS11_MODULE is set: give the key's id on the token as TOVELA_SIGN_PKCS11_KEY"
    [ -z "$key" ] || refuse "TOVELA_SIGN_KEY and TOVELA_SIGN_PKCS11_KEY are both set: the key is either in a file or on the token"
    key_uri=$(token_uri TOVELA_SIGN_PKCS11_KEY "$token_key" private)
    set -- -pkcs11module "$module" -key "$key_uri"
    if [ -n "$cert" ]; then
        [ -z "$token_cert" ] || refuse "TOVELA_SIGN_CERT and TOVELA_SIGN_PKCS11_CERT are both set: give the certificate once"
        check_certificate_file TOVELA_SIGN_CERT "$cert"
        check_signer TOVELA_SIGN_CERT "$cert"
        set -- "$@" -certs "$cert"
        cat "$cert" >>"$trusted"
    elif [ -n "$token_cert" ]; then
        set -- "$@" -pkcs11cert "$(token_uri TOVELA_SIGN_PKCS11_CERT "$token_cert" cert)"
    else
        refuse "signing with a token needs its certificate: TOVELA_SIGN_CERT (a file) or TOVELA_SIGN_PKCS11_CERT (on the token)"
    fi
    [ -z "$pin_file" ] || set -- "$@" -readpass "$pin_file"
    signer="the key $token_key on the token of $module"
    failure="signing with the token failed: check the PIN in TOVELA_SIGN_PIN_FILE, the key's id in TOVELA_SIGN_PKCS11_KEY, that the certificate is the key's, and that the token is connected"
    mismatch="the signed program does not verify against its certificate: is the key on the token the certificate's?"
else
    [ -n "$cert" ] || refuse "no certificate: give TOVELA_SIGN_CERT, or TOVELA_SIGN_PKCS11_MODULE and TOVELA_SIGN_PKCS11_KEY for a token"
    pass_in="pass:"
    [ -z "$password_file" ] || pass_in="file:$password_file"
    case "$(kind_of "$cert")" in
    pkcs12)
        # Its password opens it, with today's algorithms or the legacy ones older tools used.
        legacy=""
        if ! openssl pkcs12 -in "$cert" -noout -passin "$pass_in" 2>/dev/null; then
            openssl pkcs12 -legacy -in "$cert" -noout -passin "$pass_in" 2>/dev/null || {
                [ -n "$password_file" ] || refuse "TOVELA_SIGN_CERT: $cert has a password: give it in a file as TOVELA_SIGN_PASSWORD_FILE"
                refuse "TOVELA_SIGN_PASSWORD_FILE: the password in $password_given does not open $cert (TOVELA_SIGN_CERT)"
            }
            legacy=-legacy
        fi
        openssl pkcs12 $legacy -in "$cert" -passin "$pass_in" -nokeys -out "$trusted"
        private=$(openssl pkcs12 $legacy -in "$cert" -passin "$pass_in" -nocerts -nodes)
        [ -n "$private" ] || refuse "TOVELA_SIGN_CERT: $cert holds no private key: export the certificate with its key"
        openssl pkcs12 $legacy -in "$cert" -passin "$pass_in" -nokeys -clcerts -out "$work/signer.pem"
        check_signer TOVELA_SIGN_CERT "$work/signer.pem" "$cert"
        set -- -pkcs12 "$cert"
        ;;
    certificate)
        check_certificate_file TOVELA_SIGN_CERT "$cert"
        [ -n "$key" ] || refuse "TOVELA_SIGN_CERT is a PEM certificate: give its private key as TOVELA_SIGN_KEY"
        case "$(kind_of "$key")" in
        key) ;;
        encrypted-key)
            [ -n "$password_file" ] || refuse "TOVELA_SIGN_KEY: $key has a password: give it in a file as TOVELA_SIGN_PASSWORD_FILE"
            ;;
        *) refuse "TOVELA_SIGN_KEY: $key is not a private key (PEM)" ;;
        esac
        private=$(openssl pkey -in "$key" -passin "$pass_in" 2>/dev/null) || {
            [ "$(kind_of "$key")" = key ] && refuse "TOVELA_SIGN_KEY: $key is a damaged private key"
            refuse "TOVELA_SIGN_PASSWORD_FILE: the password in $password_given does not open $key (TOVELA_SIGN_KEY)"
        }
        check_signer TOVELA_SIGN_CERT "$cert"
        cp "$cert" "$trusted"
        cp "$cert" "$work/signer.pem"
        set -- -certs "$cert" -key "$key"
        ;;
    *)
        refuse "TOVELA_SIGN_CERT: $cert is not a certificate: give a PKCS#12 file (.p12/.pfx) or a PEM certificate"
        ;;
    esac
    # The key must be the certificate's: else the signature names someone it cannot prove.
    key_public=$(printf '%s\n' "$private" | openssl pkey -pubout)
    [ "$key_public" = "$(certificate_public_key "$work/signer.pem")" ] ||
        refuse "TOVELA_SIGN_KEY: the private key does not belong to the certificate $cert: give the key the certificate was made for"
    unset private
    [ -z "$password_file" ] || set -- "$@" -readpass "$password_file"
    signer="$cert"
    failure="signing with $cert failed"
    mismatch="the signed program does not verify against $cert"
fi

[ -z "${TOVELA_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$TOVELA_SIGN_TIMESTAMP_URL"
[ -z "$url" ] || set -- "$@" -i "$url"
name=$(basename "$signed" .exe)
sign_log="$logs/sign-$name.log"
verify_log="$logs/verify-$name.log"
osslsigncode sign "$@" -h sha256 -time "$signing_time" -n "$description" -in "$unsigned" -out "$signed" \
    >"$sign_log" 2>&1 || refuse "$failure (osslsigncode's words: $sign_log)"
# A certificate on the token is known only from the signature it made.
if [ ! -s "$trusted" ]; then
    rm -f "$work/signature.pem"
    { osslsigncode extract-signature -pem -in "$signed" -out "$work/signature.pem" &&
        openssl pkcs7 -in "$work/signature.pem" -print_certs -out "$trusted" &&
        openssl x509 -in "$trusted" -out "$work/signer.pem"; } >>"$sign_log" 2>&1 ||
        refuse "TOVELA_SIGN_PKCS11_CERT: the certificate could not be read from the signature (the tools' words: $sign_log)"
    check_signer TOVELA_SIGN_PKCS11_CERT "$work/signer.pem" "$token_cert on the token"
fi
[ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$trusted"
osslsigncode verify -CAfile "$trusted" -in "$signed" >"$verify_log" 2>&1 ||
    refuse "$mismatch (osslsigncode's words: $verify_log)"
echo "release: $(basename "$signed") signed with $signer and verified"
