#!/usr/bin/python3
"""Packs a folder into a ZIP archive that comes out as the same bytes on every build and
reads the same on every system language:
- every folder is a member of its own, listed before what it holds, and the members
  follow one fixed order (by name, as UTF-8 bytes, within each folder);
- every name is stored as UTF-8 with flag bit 11 set;
- every member has one fixed time (SOURCE_DATE_EPOCH, else 2024-06-01 12:00:00 UTC)
  and fixed attributes (a folder, or a plain writable file), whatever the disk says;
- a file is deflated when that makes it smaller, and stored when it does not;
- ZIP64 records only where the archive needs them (a member or the archive over 4 GiB,
  more than 65,535 members), so that every other archive stays plain ZIP.

Usage: pack_zip.py FOLDER OUTPUT [--top NAME] [--time SECONDS]
  --top NAME      put everything under one folder NAME inside the archive
  --time SECONDS  the members' time, in seconds since 1970 (UTC)
The archive is written beside OUTPUT first and moved into place only when whole."""
import argparse
import errno
import os
import sys
import time
import zipfile
import zlib

DEFAULT_TIME = 1717243200  # 2024-06-01 12:00:00 UTC
FOLDER_ATTRIBUTES = (0o40755 << 16) | 0x10
FILE_ATTRIBUTES = (0o100644 << 16) | 0x20
LEVEL = 9
CHUNK = 1 << 20


class Utf8Name(zipfile.ZipInfo):
    """Flag bit 11 on every name, ASCII or not, so that no reader guesses a code page."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("utf-8"), self.flag_bits | 0x800


class PackError(Exception):
    pass


def deflated_size(path):
    """What level-9 raw deflate makes of the file, as zipfile will write it."""
    packer = zlib.compressobj(LEVEL, zlib.DEFLATED, -15)
    size = 0
    with open(path, "rb") as source:
        while chunk := source.read(CHUNK):
            size += len(packer.compress(chunk))
    return size + len(packer.flush())


def link_problem(path):
    """Why a link cannot be packed, said from the link itself: what it leads to is never read."""
    target = os.readlink(path)
    try:
        os.path.realpath(path, strict=True)
    except OSError as e:
        if e.errno == errno.ELOOP:
            return f"{path}: a link in a loop (it leads back to itself through {target}); the build packs no links: put the file itself there"
        return f"{path}: a link to {target}, which does not exist; the build packs no links: put the file itself there"
    return f"{path}: a link to {target}; the build packs no links: put the file itself there"


def members(root):
    """(name in the archive, path on disk or None for a folder), in the archive's order.
    Links are never followed: every one found is named, and none is packed."""
    def key(entry):
        return entry.name.encode("utf-8", "surrogateescape")

    links = []

    def walk(folder, prefix):
        with os.scandir(folder) as found:
            entries = sorted(found, key=key)
        for entry in entries:
            try:
                entry.name.encode("utf-8")
            except UnicodeEncodeError:
                raise PackError(f"{entry.path}: the name is not valid UTF-8 on this disk; rename it")
            name = prefix + entry.name
            if entry.is_symlink():
                links.append(link_problem(entry.path))
            elif entry.is_dir(follow_symlinks=False):
                yield name + "/", None
                yield from walk(entry.path, name + "/")
            elif entry.is_file(follow_symlinks=False):
                yield name, entry.path
            else:
                raise PackError(f"{entry.path}: neither a file nor a folder")

    listed = list(walk(root, ""))
    if links:
        raise PackError("\npack_zip: ".join(links))
    return listed


def pack(root, output, top, seconds):
    if seconds < 315532800:  # the ZIP time starts in 1980
        raise PackError("the members' time must be 1980 or later")
    stamp = time.gmtime(seconds)[:6]
    listed = list(members(root))
    if not listed:
        raise PackError(f"{root} is empty")
    if top:
        listed = [(top + "/", None)] + [(top + "/" + name, path) for name, path in listed]
    partial = output + ".partial"
    try:
        with zipfile.ZipFile(partial, "w", allowZip64=True) as archive:
            for name, path in listed:
                entry = Utf8Name(name, stamp)
                entry.create_system = 3
                if path is None:
                    entry.external_attr = FOLDER_ATTRIBUTES
                    archive.writestr(entry, b"")
                    continue
                size = os.path.getsize(path)
                entry.external_attr = FILE_ATTRIBUTES
                entry.file_size = size  # zipfile gives a member this large a ZIP64 block from the start
                smaller = size > 0 and deflated_size(path) < size
                entry.compress_type = zipfile.ZIP_DEFLATED if smaller else zipfile.ZIP_STORED
                entry._compresslevel = LEVEL  # zipfile reads the level from the entry
                with open(path, "rb") as source, archive.open(entry, "w") as target:
                    while chunk := source.read(CHUNK):
                        target.write(chunk)
        os.replace(partial, output)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def main():
    parser = argparse.ArgumentParser(description="Packs a folder into a reproducible ZIP archive.")
    parser.add_argument("folder")
    parser.add_argument("output")
    parser.add_argument("--top", default="")
    parser.add_argument("--time", type=int, default=None)
    args = parser.parse_args()
    seconds = args.time
    if seconds is None:
        seconds = int(os.environ.get("SOURCE_DATE_EPOCH") or DEFAULT_TIME)
    try:
        if not os.path.isdir(args.folder):
            raise PackError(f"{args.folder} is not a folder")
        pack(args.folder, args.output, args.top, seconds)
    except (PackError, OSError) as e:
        sys.exit(f"pack_zip: {e}")


if __name__ == "__main__":
    main()
