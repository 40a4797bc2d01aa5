#!/usr/bin/python3
"""Writes the name, size and last-write time of every file and folder under FOLDER to
STAMP, and leaves STAMP as it is when they are the same: the build packs the folder again
when STAMP changes. It stands in for a rule per file, which make cannot write for every
name (brackets, for one).

Usage: folder_fingerprint.py FOLDER STAMP"""
import os
import sys


def fingerprint(folder):
    lines = [f"folder {folder}"]
    for top, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(folders) + sorted(files):
            path = os.path.join(top, name)
            info = os.lstat(path)
            lines.append(f"{os.path.relpath(path, folder)!r} {info.st_size} {info.st_mtime_ns}")
    return "\n".join(lines) + "\n"


def main(folder, stamp):
    if not os.path.isdir(folder):
        sys.exit(f"TOVELA_PATCH_DIR: the folder {folder} does not exist")
    text = fingerprint(folder)
    try:
        with open(stamp, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(stamp + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(stamp + ".new", stamp)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
