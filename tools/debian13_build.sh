#!/bin/sh
# Builds this tree in a Debian 13 (trixie) system of its own, made with debootstrap, as a
# team on Windows gets it from `wsl --install -d Debian`: a clone in a folder whose name
# has a space, brackets and an apostrophe, set up by tools/setup.sh, then the make goals
# given (default: the installer, `make`). Needs root and Debian's mirror (the one this
# machine's apt sources name). The system is made once in ROOT and kept for the next run;
# `--remove` removes it at the end.
# Usage: tools/debian13_build.sh ROOT [--remove] [GOAL ...]
set -eu
[ "$(id -u)" = 0 ] || { echo "debian13: run as root (debootstrap and chroot need it)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: tools/debian13_build.sh ROOT [--remove] [GOAL ...]" >&2; exit 2; }
root=$(realpath -m "$1")
shift
remove=""
if [ "${1:-}" = --remove ]; then remove=1; shift; fi
[ $# -gt 0 ] || set -- all
repo=$(cd "$(dirname "$0")/.." && pwd)
clone="/home/team/Team's clone (trixie) [1]"

mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

unmount() {
    # The last mounted goes first; a removal follows only once nothing of the machine's is
    # mounted inside, and never leaves this file system.
    for point in dev/pts dev sys proc; do
        if mountpoint -q "$root/$point"; then umount "$root/$point" || umount -l "$root/$point"; fi
    done
    if [ -n "$remove" ]; then rm -rf --one-file-system "$root"; fi
}
trap unmount EXIT
trap 'exit 1' INT TERM HUP

if [ ! -f "$root/etc/debian_version" ]; then
    command -v debootstrap >/dev/null || { echo "debian13: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
    echo "debian13: making a Debian 13 system in $root from $mirror"
    debootstrap --variant=minbase trixie "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
        tail -20 "$root.debootstrap.log" >&2
        echo "debian13: debootstrap failed (its log: $root.debootstrap.log)" >&2
        exit 1
    }
fi
case "$(cat "$root/etc/debian_version")" in
13* | trixie*) ;;
*) echo "debian13: $root holds Debian $(cat "$root/etc/debian_version"), not 13" >&2; exit 1 ;;
esac

for point in proc sys dev dev/pts; do
    mkdir -p "$root/$point"
    mount --bind "/$point" "$root/$point"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The clone: this tree's files as git has them (committed or not), none of its builds.
rm -rf --one-file-system "$root$clone"
mkdir -p "$root$clone"
(cd "$repo" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -C "$root$clone" -xf -

# Quoted for the shell inside: the folder's name holds an apostrophe.
quoted=$(printf '%s' "$clone" | sed "s/'/'\\\\''/g")
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 /bin/sh -c "
set -e
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git sudo make ca-certificates >/dev/null
cd '$quoted'
# A clone, as the team has one: the build's tests copy it by what git lists.
git init -q && git add -A && git -c user.name=debian13 -c user.email=debian13@invalid commit -qm copy
echo \"debian13: \$(cat /etc/debian_version) in \$(pwd)\"
tools/setup.sh
for goal in $*; do
    echo \"debian13: make \$goal\"
    make \$goal
done
"
echo "debian13: make $* passed in Debian $(cat "$root/etc/debian_version")"
