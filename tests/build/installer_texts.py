#!/usr/bin/python3
"""Reads the texts a built installer carries, from its own bytes: the version block's
strings and the manifest (resources), and whether a wide string is among the program's
constants (the start window's title, the shortcut's description); and a resource's bytes
(the launcher it carries).

Usage: installer_texts.py EXE version-string NAME | manifest | has-constant TEXT | resource TYPE ID OUT"""
import struct
import sys


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(count):
        name, _, address, raw_size, raw_at = struct.unpack_from("<8sIIII", image, table + 40 * i)
        yield name.rstrip(b"\0").decode(), address, image[raw_at:raw_at + raw_size]


def resource(image, kind, ident=None):
    """The resource of KIND and IDENT (numbers; the first of KIND without IDENT), as bytes."""
    _, base, data = next(s for s in sections(image) if s[0] == ".rsrc")

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, at + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, at + 16 + 8 * i)

    at = next(offset for name, offset in entries(0) if name == kind)
    if ident is not None:
        at = next(offset for name, offset in entries(at & 0x7FFFFFFF) if name == ident)
    while at & 0x80000000:
        at = next(entries(at & 0x7FFFFFFF))[1]
    address, size = struct.unpack_from("<II", data, at)
    return data[address - base:address - base + size]


def version_string(block, name):
    key = (name + "\0").encode("utf-16-le")
    at = block.index(key) + len(key)
    at += -at % 4
    end = block.index(b"\0\0", at)
    end += (end - at) % 2
    return block[at:end].decode("utf-16-le")


def main(args):
    with open(args[0], "rb") as f:
        image = f.read()
    if args[1] == "version-string":
        print(version_string(resource(image, 16), args[2]))
    elif args[1] == "manifest":
        sys.stdout.write(resource(image, 24).decode("utf-8"))
    elif args[1] == "has-constant":
        wanted = ("\0" + args[2] + "\0").encode("utf-16-le")
        found = any(wanted in data for name, _, data in sections(image) if name == ".rdata")
        sys.exit(0 if found else 1)
    elif args[1] == "resource":
        with open(args[4], "wb") as f:
            f.write(resource(image, int(args[2]), int(args[3])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
