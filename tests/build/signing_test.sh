#!/bin/sh
# make release's signing, in a build of this test's own where a small program stands in
# for the installer (tests/build/release_stand_in): each wrong certificate, key, password
# or token setting, and a certificate expired or not made for code signing, is refused
# with the setting's name and its cause in the last line and leaves no release; PKCS#12,
# PEM and a key on a PKCS#11 token (SoftHSM standing in, with the certificate in a file or
# on the token) sign the launcher and the installer around it, both signatures verify
# with osslsigncode verify -CAfile, and the same key and time give the same bytes; a
# launcher signed already is carried byte for byte.
# Usage: signing_test.sh REPO WORK_DIR INSTALLER LAUNCHER
set -eu
repo=$(realpath "$1")
work=$(realpath -m "$2")
installer=$(realpath "$3")
stand_in_launcher=$(realpath "$4")
rm -rf "$work"
. "$repo/tests/build/team_make.sh"

# A finished build, as make_release.sh reads one.
build="$work/build"
mkdir -p "$build/app" "$work/translated"
cmake -S "$repo/tests/build/release_stand_in" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring the stand-in build"; }
cp "$installer" "$build/app/tovela_chs_setup.exe"
cp "$stand_in_launcher" "$work/tovela_chs.exe"
echo "patch data" >"$work/translated/patch.xp3"
/usr/bin/python3 "$repo/tools/pack_zip.py" "$work/translated" "$build/database.bin"
# As the build writes it: each value quoted whole, an apostrophe in this tree's path too.
quoted() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
settings() {  # LAUNCHER
    printf "version='1.1.0.0'\ndatabase_from=%s\nforum_host='tieba.example.com'\nrelease_time='1767225600'\nlauncher=%s\n" \
        "$(quoted "packed from $work/translated")" "$(quoted "$1")" >"$build/release_settings.sh"
}
settings "$work/tovela_chs.exe"
release="$work/release"

# The team's keys, in a folder whose name has spaces, brackets and Chinese.
keys="$work/证书 (团队)"
mkdir -p "$keys"
make_certificate() {  # NAME
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.crt" -days 2 \
        -subj "/CN=Tovela signing test $1" 2>/dev/null
}
make_certificate team
make_certificate other
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/web.key" -out "$keys/web.crt" -days 2 \
    -subj "/CN=Tovela signing test web" -addext "extendedKeyUsage=serverAuth" 2>/dev/null
# An expired certificate: issued by a throwaway authority for two days in 2020.
# Its files are named from the work folder: OpenSSL's configuration reads an apostrophe in
# a path as a quote.
mkdir -p "$work/ca"
printf '[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\ndefault_md=sha256\npolicy=any\ncopy_extensions=copy\n[any]\ncommonName=supplied\n' \
    >"$work/ca/ca.conf"
: >"$work/ca/index.txt"
echo 01 >"$work/ca/serial"
openssl req -newkey rsa:2048 -nodes -keyout "$keys/expired.key" -out "$work/ca/expired.csr" -subj "/CN=Tovela signing test expired" 2>/dev/null
(cd "$work/ca" && openssl ca -batch -config ca.conf -selfsign -keyfile "$keys/expired.key" -in expired.csr \
    -startdate 20200101000000Z -enddate 20200103000000Z -out "$keys/expired.crt") >"$work/ca.log" 2>&1 ||
    { cat "$work/ca.log" >&2; fail "making the expired certificate"; }
echo "team password" >"$keys/password.txt"
# As Notepad saves it: a UTF-8 BOM before the password and CRLF after it.
printf '\357\273\277team password\r\n' >"$keys/notepad.txt"
echo "wrong password" >"$keys/wrong.txt"
openssl pkcs12 -export -in "$keys/team.crt" -inkey "$keys/team.key" -out "$keys/team.p12" -passout "file:$keys/password.txt"
openssl pkcs12 -export -legacy -in "$keys/team.crt" -inkey "$keys/team.key" -out "$keys/legacy.p12" \
    -passout "file:$keys/password.txt"
openssl pkey -in "$keys/team.key" -aes256 -passout "file:$keys/password.txt" -out "$keys/locked.key"
cp "$repo/assets/window_icon.ico" "$keys/window_icon.ico"

# The stand-in token: SoftHSM with the team's key, and its certificate beside it.
export SOFTHSM2_CONF="$work/softhsm2.conf"
mkdir -p "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" >"$SOFTHSM2_CONF"
module=/usr/lib/softhsm/libsofthsm2.so
softhsm2-util --init-token --free --label tovela --pin 2468 --so-pin 13579 >/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$keys/team.key" -out "$work/team.pk8"
softhsm2-util --import "$work/team.pk8" --token tovela --label team --id 0a1b --pin 2468 >/dev/null
openssl x509 -in "$keys/team.crt" -outform DER -out "$work/team.der"
pkcs11-tool --module "$module" --token-label tovela --login --pin 2468 --write-object "$work/team.der" \
    --type cert --id 0c1d --label team >/dev/null
echo 2468 >"$keys/pin.txt"
echo 1111 >"$keys/wrong_pin.txt"

# release SETTING=VALUE...: make_release.sh with only these signing settings.
release() {
    # shellcheck disable=SC2046
    env $(env | sed -n 's/^\(TOVELA_[A-Z0-9_]*\)=.*/-u \1/p') "$@" "$repo/tools/make_release.sh" "$build" "$release" \
        >"$work/release.log" 2>&1
}

refusals="$work/refusals.txt"
cat >"$refusals" <<EOF2
the password in $keys/wrong.txt does not open|TOVELA_SIGN_CERT=$keys/team.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/wrong.txt
the password in $keys/wrong.txt does not open|TOVELA_SIGN_CERT=$keys/legacy.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/wrong.txt
the password in $keys/wrong.txt does not open|TOVELA_SIGN_CERT=$keys/team.crt|TOVELA_SIGN_KEY=$keys/locked.key|TOVELA_SIGN_PASSWORD_FILE=$keys/wrong.txt
TOVELA_SIGN_CERT: $keys/team.p12 has a password: give it in a file|TOVELA_SIGN_CERT=$keys/team.p12
TOVELA_SIGN_KEY: $keys/locked.key has a password|TOVELA_SIGN_CERT=$keys/team.crt|TOVELA_SIGN_KEY=$keys/locked.key
TOVELA_SIGN_PASSWORD_FILE: the file $keys/none.txt does not exist|TOVELA_SIGN_CERT=$keys/team.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/none.txt
TOVELA_SIGN_CERT: $keys/window_icon.ico is not a certificate|TOVELA_SIGN_CERT=$keys/window_icon.ico
TOVELA_SIGN_CERT: $keys/team.key is not a certificate|TOVELA_SIGN_CERT=$keys/team.key|TOVELA_SIGN_KEY=$keys/team.key
TOVELA_SIGN_KEY: $keys/team.crt is not a private key|TOVELA_SIGN_CERT=$keys/team.crt|TOVELA_SIGN_KEY=$keys/team.crt
TOVELA_SIGN_KEY: the private key does not belong to the certificate $keys/team.crt|TOVELA_SIGN_CERT=$keys/team.crt|TOVELA_SIGN_KEY=$keys/other.key
TOVELA_SIGN_CERT: the file $keys/team.pem does not exist|TOVELA_SIGN_CERT=$keys/team.pem|TOVELA_SIGN_KEY=$keys/team.key
TOVELA_SIGN_CERT: C:\\Users\\Xiao Lin\\team.p12 is a Windows path, and this is not WSL|TOVELA_SIGN_CERT=C:\\Users\\Xiao Lin\\team.p12
signing with the token failed|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=0a1b|TOVELA_SIGN_PIN_FILE=$keys/wrong_pin.txt|TOVELA_SIGN_CERT=$keys/team.crt
that the certificate is the key's|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=0a1b|TOVELA_SIGN_PIN_FILE=$keys/pin.txt|TOVELA_SIGN_CERT=$keys/other.crt
TOVELA_SIGN_PKCS11_KEY is "0a1x": give the object's id in hex|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=0a1x|TOVELA_SIGN_CERT=$keys/team.crt
needs its certificate: TOVELA_SIGN_CERT (a file) or TOVELA_SIGN_PKCS11_CERT|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=0a1b
TOVELA_SIGN_KEY is given without TOVELA_SIGN_CERT|TOVELA_SIGN_KEY=$keys/team.key
TOVELA_SIGN_PASSWORD_FILE is given without TOVELA_SIGN_CERT|TOVELA_SIGN_PASSWORD_FILE=$keys/password.txt
TOVELA_SIGN_PIN_FILE is given without TOVELA_SIGN_PKCS11_MODULE|TOVELA_SIGN_PIN_FILE=$keys/pin.txt
TOVELA_SIGN_CERT: the certificate $keys/expired.crt is expired on 2020-01-03|TOVELA_SIGN_CERT=$keys/expired.crt|TOVELA_SIGN_KEY=$keys/expired.key
TOVELA_SIGN_CERT: the certificate $keys/web.crt is not made for code signing|TOVELA_SIGN_CERT=$keys/web.crt|TOVELA_SIGN_KEY=$keys/web.key
EOF2
while IFS='|' read -r message settings; do
    old_ifs=$IFS
    IFS='|'
    # shellcheck disable=SC2086
    set -- $settings
    IFS=$old_ifs
    if release "$@"; then cat "$work/release.log" >&2; fail "signing with $settings succeeded"; fi
    # The cause is the last line; what the tools said is in the log it names, not around it.
    tail -1 "$work/release.log" | grep -qF -- "$message" || { cat "$work/release.log" >&2; fail "signing with $settings did not end with: $message"; }
    [ "$(wc -l <"$work/release.log")" -le 3 ] || { cat "$work/release.log" >&2; fail "signing with $settings said more than its cause"; }
    [ ! -e "$release" ] || fail "signing with $settings left a release folder"
    printf 'refused as it should be: %s\n' "$message"
done <"$refusals"

# Signed: the launcher and the installer verify against the team's certificate, the
# installer carries that launcher, and taking the signatures off gives the build's bytes back.
signed="$work/signed.txt"
cat >"$signed" <<EOF2
PKCS#12|TOVELA_SIGN_CERT=$keys/team.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/password.txt
PKCS#12 with a password file saved by Notepad|TOVELA_SIGN_CERT=$keys/team.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/notepad.txt
PKCS#12 made with legacy algorithms|TOVELA_SIGN_CERT=$keys/legacy.p12|TOVELA_SIGN_PASSWORD_FILE=$keys/password.txt
PEM with a locked key|TOVELA_SIGN_CERT=$keys/team.crt|TOVELA_SIGN_KEY=$keys/locked.key|TOVELA_SIGN_PASSWORD_FILE=$keys/password.txt
token key, certificate file|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=0a1b|TOVELA_SIGN_PIN_FILE=$keys/pin.txt|TOVELA_SIGN_CERT=$keys/team.crt
token key and certificate|TOVELA_SIGN_PKCS11_MODULE=$module|TOVELA_SIGN_PKCS11_KEY=pkcs11:token=tovela;id=%0a%1b;type=private|TOVELA_SIGN_PIN_FILE=$keys/pin.txt|TOVELA_SIGN_PKCS11_CERT=0c1d
EOF2
while IFS='|' read -r label settings; do
    old_ifs=$IFS
    IFS='|'
    # shellcheck disable=SC2086
    set -- $settings
    IFS=$old_ifs
    release "$@" || { cat "$work/release.log" >&2; fail "$label: make_release.sh failed"; }
    carried="$build/release-launcher/tovela_chs.exe"
    for program in "$release/tovela_chs_setup.exe" "$carried"; do
        osslsigncode verify -CAfile "$keys/team.crt" -in "$program" >"$work/verify.log" 2>&1 ||
            { cat "$work/verify.log" >&2; fail "$label: osslsigncode verify -CAfile refused $program"; }
    done
    /usr/bin/python3 -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' \
        "$release/tovela_chs_setup.exe" "$carried" || fail "$label: the installer does not carry the signed launcher"
    osslsigncode remove-signature -in "$release/tovela_chs_setup.exe" -out "$work/unsigned.exe" >/dev/null
    cmp "$work/unsigned.exe" "$build/app/release/tovela_chs_setup.exe" || fail "$label: the signed installer is not the built one plus a signature"
    rm -f "$work/unsigned.exe"
    osslsigncode remove-signature -in "$carried" -out "$work/unsigned.exe" >/dev/null
    cmp "$work/unsigned.exe" "$work/tovela_chs.exe" || fail "$label: the signed launcher is not the build's plus a signature"
    rm -f "$work/unsigned.exe"
    echo "$label: launcher and installer signed and verified"
done <"$signed"

# The same inputs, key and time give the same bytes.
release TOVELA_SIGN_CERT="$keys/team.crt" TOVELA_SIGN_KEY="$keys/team.key" || { cat "$work/release.log" >&2; fail "signing again"; }
first=$(cd "$release" && sha256sum ./*)
release TOVELA_SIGN_CERT="$keys/team.crt" TOVELA_SIGN_KEY="$keys/team.key" || { cat "$work/release.log" >&2; fail "signing a second time"; }
[ "$(cd "$release" && sha256sum ./*)" = "$first" ] || fail "two signings with one key and one time gave other bytes"
echo "two signings: the same bytes"

# A launcher the team signed already is carried as it is.
osslsigncode sign -certs "$keys/team.crt" -key "$keys/team.key" -h sha256 -time 1700000000 \
    -in "$work/tovela_chs.exe" -out "$work/team_signed.exe" >/dev/null
settings "$work/team_signed.exe"
release TOVELA_SIGN_CERT="$keys/team.crt" TOVELA_SIGN_KEY="$keys/team.key" || { cat "$work/release.log" >&2; fail "signing with a signed launcher"; }
cmp "$build/release-launcher/tovela_chs.exe" "$work/team_signed.exe" || fail "the team's signed launcher was not carried byte for byte"
grep -qF "the launcher is signed already" "$work/release.log" || { cat "$work/release.log" >&2; fail "the release did not say the launcher was signed already"; }
echo "a signed launcher: carried byte for byte"
