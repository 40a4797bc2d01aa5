#!/usr/bin/python3
"""Packs the demo patch folder into database.bin, the way the translation team ships it:
every folder as a directory member before its files, names in a fixed order, fixed times,
so that the same folder always gives the same bytes."""
import os
import sys
import zipfile

FIXED_TIME = (2024, 6, 1, 12, 0, 0)


def add_folder(archive, root):
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        relative = os.path.relpath(folder, root)
        if relative != ".":
            entry = zipfile.ZipInfo(relative.replace(os.sep, "/") + "/", FIXED_TIME)
            entry.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(entry, b"")
        for name in sorted(files):
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(os.path.relpath(path, root).replace(os.sep, "/"), FIXED_TIME)
            entry.external_attr = (0o100644 << 16) | 0x20
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(entry, source.read())


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_demo_archive.py PATCH_FOLDER OUTPUT")
    with zipfile.ZipFile(sys.argv[2], "w") as archive:
        add_folder(archive, sys.argv[1])


if __name__ == "__main__":
    main()
