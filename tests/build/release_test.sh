#!/bin/sh
# make and make release as the translation team runs them, in a build tree of this test's
# own: settings that cannot work stop the build with a message naming the problem and
# leave no installer behind, nor an earlier release; a release of a folder named with an
# apostrophe, signed with a throwaway certificate, verifies (the installer and the launcher
# it carries), its sums check, its zip has names every system reads the same, and its
# installer starts.
# Usage: release_test.sh REPO WORK_DIR DEPS_DIR
set -eu
repo=$(realpath "$1")
deps=$(realpath "$3")
. "$repo/tests/build/team_make.sh"
team_tree "$2"

# The team's files: translated data with a Chinese name in a folder named with an
# apostrophe, a baseline start picture, a PNG, a 7z archive of the data.
translated="$work/Team's patch (v1)"
mkdir -p "$translated/data"
python3 -c 'import sys; sys.stdout.write("patch data\n" * 5000)' >"$translated/patch.xp3"
echo "说明" >"$translated/data/说明.txt"
/usr/bin/python3 - "$repo/assets/start_background.jpg" "$work/baseline.jpg" "$work/start.png" <<'PY'
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
picture.save(sys.argv[2], "JPEG", quality=85, progressive=False)
picture.save(sys.argv[3], "PNG")
PY
(cd "$translated" && 7z a -bd -bso0 "$work/translated.7z" .)

# expect_refused MESSAGE MAKE-ARGUMENTS...: make fails, says MESSAGE, leaves no installer
# in dist/ and no release, though an earlier build left an installer in each.
expect_refused() {
    message=$1
    shift
    mkdir -p "$dist"
    echo "an installer of an earlier build" >"$dist/tovela_chs_setup.exe"
    # make release empties release/ before it starts; make builds dist/ only.
    if [ "$1" = release ]; then
        mkdir -p "$release"
        echo "an installer of an earlier release" >"$release/tovela_chs_setup.exe"
    fi
    if team_make "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "make $* succeeded"
    fi
    grep -qF -- "$message" "$log" || { cat "$log" >&2; fail "make $* did not say: $message"; }
    [ ! -e "$dist/tovela_chs_setup.exe" ] || fail "make $* left an installer in dist/"
    [ ! -e "$release" ] || fail "make $* left a release folder"
    echo "refused as it should be: $message"
}
expect_refused "TOVELA_LAUNCHER: the file $work/missing/tovela_chs.exe does not exist" \
    build TOVELA_LAUNCHER="$work/missing/tovela_chs.exe"
expect_refused "TOVELA_START_BACKGROUND: $work/start.png is a PNG picture, not a JPEG" \
    build TOVELA_LAUNCHER= TOVELA_START_BACKGROUND="$work/start.png"
expect_refused "TOVELA_VERSION is \"1.1 beta\"" build TOVELA_START_BACKGROUND="$work/baseline.jpg" TOVELA_VERSION="1.1 beta"
expect_refused "TOVELA_DATABASE $work/translated.7z: is a 7z archive, not a ZIP archive" \
    release TOVELA_VERSION=1.1 TOVELA_DATABASE="$work/translated.7z"
expect_refused "TOVELA_VERSION is \"1.02\": a number with a leading zero" release TOVELA_VERSION=1.02

# A signed release: PKCS#12 with a password, then PEM certificate and key, kept in a
# folder whose name has spaces, brackets and Chinese (tests/build/signing_test.sh has the refusals).
keys="$work/证书 (团队)"
mkdir -p "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
    -subj "/CN=Tovela release test" 2>/dev/null
echo "release-test-password" >"$keys/password.txt"
openssl pkcs12 -export -in "$keys/cert.pem" -inkey "$keys/key.pem" -out "$keys/cert.p12" -passout "file:$keys/password.txt"

check_release() {  # LABEL
    [ -d "$release" ] || fail "$1: no release folder"
    listing=$(cd "$release" && LC_ALL=C ls | tr '\n' ' ')
    [ "$listing" = "SHA256SUMS database.bin tovela_chs_1.1.0.0.zip tovela_chs_setup.exe " ] ||
        fail "$1: the release holds: $listing"
    # The installer and the launcher it carries both verify against the team's certificate.
    for program in "$release/tovela_chs_setup.exe" "$build/release-launcher/tovela_chs.exe"; do
        osslsigncode verify -CAfile "$keys/cert.pem" -in "$program" >"$work/verify.log" 2>&1 ||
            { cat "$work/verify.log" >&2; fail "$1: osslsigncode verify refused $program"; }
    done
    (cd "$release" && sha256sum -c SHA256SUMS) || fail "$1: sha256sum -c SHA256SUMS"
    # Taking the signatures off gives back the build's own bytes, which anyone can reproduce.
    osslsigncode remove-signature -in "$release/tovela_chs_setup.exe" -out "$work/unsigned.exe" >/dev/null
    cmp "$work/unsigned.exe" "$build/app/release/tovela_chs_setup.exe" || fail "$1: the signed installer is not the one built around the signed launcher"
    rm -f "$work/unsigned.exe"
    osslsigncode remove-signature -in "$build/release-launcher/tovela_chs.exe" -out "$work/unsigned.exe" >/dev/null
    cmp "$work/unsigned.exe" "$build/payload/launcher/tovela_chs.exe" || fail "$1: the signed launcher is not the build's plus a signature"
    rm -f "$work/unsigned.exe"
    # RCDATA (10), IDR_LAUNCHER_PAYLOAD (assets/resource_ids.h): what the installer writes as tovela_chs.exe.
    /usr/bin/python3 "$repo/tests/build/installer_texts.py" "$release/tovela_chs_setup.exe" resource 10 301 "$work/carried.exe"
    cmp "$work/carried.exe" "$build/release-launcher/tovela_chs.exe" || fail "$1: the installer does not carry the signed launcher"
    /usr/bin/python3 "$repo/tools/pack_zip.py" "$translated" "$work/expected.bin"
    cmp "$release/database.bin" "$work/expected.bin" || fail "$1: database.bin is not the packed folder"
    /usr/bin/python3 - "$release" <<'PY' || fail "$1: the release zip"
import os, sys, zipfile
release = sys.argv[1]
with zipfile.ZipFile(os.path.join(release, "tovela_chs_1.1.0.0.zip")) as z:
    names = [e.filename for e in z.infolist()]
    assert names == ["tovela_chs_1.1.0.0/", "tovela_chs_1.1.0.0/SHA256SUMS", "tovela_chs_1.1.0.0/database.bin",
                     "tovela_chs_1.1.0.0/tovela_chs_setup.exe"], names
    for name in names[1:]:
        assert name.isascii(), name
        with open(os.path.join(release, os.path.basename(name)), "rb") as f:
            assert z.read(name) == f.read(), name
PY
    echo "$1: signed, verified, sums and zip as they should be"
}

team_release() {
    team_make release TOVELA_DATABASE= "TOVELA_PATCH_DIR=$translated" TOVELA_VERSION=1.1 TOVELA_FORUM_HOST=tieba.example.com "$@"
}
team_release TOVELA_SIGN_CERT="$keys/cert.p12" TOVELA_SIGN_PASSWORD_FILE="$keys/password.txt" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "make release with a PKCS#12 certificate"; }
check_release "PKCS#12"
team_release TOVELA_SIGN_CERT="$keys/cert.pem" TOVELA_SIGN_KEY="$keys/key.pem" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "make release with a PEM certificate and key"; }
check_release "PEM"

# A failure at a later step (the key without its certificate) leaves no release either.
if team_release TOVELA_SIGN_KEY="$keys/key.pem" >"$log" 2>&1; then cat "$log" >&2; fail "make release with a key and no certificate succeeded"; fi
tail -2 "$log" | grep -qF "TOVELA_SIGN_KEY is given without TOVELA_SIGN_CERT" || { cat "$log" >&2; fail "the key without its certificate was not named"; }
[ ! -e "$release" ] || fail "a failed signing left a release folder"

# A release needs the team's data, not the demo archive.
if team_make release TOVELA_PATCH_DIR= >"$log" 2>&1; then
    cat "$log" >&2
    fail "make release with the demo archive succeeded"
fi
grep -qF "database.bin is the demo archive" "$log" || { cat "$log" >&2; fail "make release did not refuse the demo archive"; }
[ ! -e "$release" ] || fail "make release with the demo archive left a release folder"

# The signed installer starts: its start window shows up on the tests' screen.
if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ]; then
    team_release TOVELA_SIGN_CERT="$keys/cert.pem" TOVELA_SIGN_KEY="$keys/key.pem" >"$log" 2>&1 ||
        { cat "$log" >&2; fail "make release again"; }
    cd "$release"
    wine tovela_chs_setup.exe &
    program=$!
    shown=""
    tries=0
    while [ "$tries" -lt 60 ]; do
        sleep 0.5
        if shown=$(xdotool search --name "Tovela" 2>/dev/null); then break; fi
        tries=$((tries + 1))
    done
    [ -n "$shown" ] || fail "the signed installer showed no window"
    # Still running: it is ended here, not by a fault.
    kill "$program"
    wait "$program" 2>/dev/null || [ $? -gt 128 ]
    echo "the signed installer starts"
else
    fail "no Wine session: run this test through tools/run_tests.sh"
fi
