#!/bin/sh
# Mounts (or unmounts) a 1 MiB tmpfs for the full-disk test, and leaves the marker file
# "mounted" on it. Without the right to mount it says so and succeeds: the test skips.
# Usage: tools/small_disk.sh mount|umount DIR
set -u
dir=$2
case "$1" in
mount)
    mkdir -p "$dir"
    if mountpoint -q "$dir" || mount -t tmpfs -o size=1m tmpfs "$dir" 2>/dev/null; then
        : >"$dir/mounted"
        echo "small disk: tmpfs of 1 MiB at $dir"
    else
        echo "small disk: cannot mount a tmpfs at $dir (needs root); the full-disk test will skip"
    fi
    ;;
umount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
exit 0
