#!/usr/bin/env python3
"""Writes the benchmark archive: about 350 MB unpacked, the same bytes on every run.

One deflated 200 MB member like patch.xp3 (half text-like, half noise, as game data
is), 1,500 deflated text files of 1 to 140 KB in folders, and twenty 2 MB stored noise files.
With --many instead: 2,030 small members, as a patch of many scripts has them: 2,000 deflated
text files of 1 to 20 KB in twenty folders and thirty stored 1 MB noise files.
With --one: a single text file of 10 KB, for what every install costs once.
With --upgrade: the next version of --many's patch: 5 % of its members changed, 10 gone
and 10 new, the rest byte for byte the same.
Usage: make_bench_archive.py [--many | --one | --upgrade] OUTPUT.zip
"""
import random
import sys
import zipfile

FIXED_TIME = (2020, 5, 17, 12, 0, 0)


def text_pool(rng, size):
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4000)]
    lines = [b" ".join(rng.choice(words) for _ in range(12)) + b"\n" for _ in range(20000)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(lines)
    return bytes(out[:size])


def text_block(rng, pool, size):
    start = rng.randrange(0, len(pool) - size)
    return pool[start:start + size]


def member(archive, name, data, method):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = method
    info.external_attr = 0o100644 << 16
    archive.writestr(info, data, compress_type=method, compresslevel=6)


def folder_member(archive, name):
    # Folders need members of their own: the installer makes no folder for a file.
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.external_attr = (0o40755 << 16) | 0x10
    archive.writestr(info, b"")


def main(path):
    rng = random.Random(20240517)
    with zipfile.ZipFile(path, "w", allowZip64=False) as archive:
        chunk_text = text_pool(rng, 8 << 20)
        big = bytearray()
        while len(big) < 200 << 20:
            big += chunk_text[rng.randrange(0, 1 << 20):][: 1 << 20]
            big += rng.randbytes(1 << 20) if len(big) % (8 << 20) < (4 << 20) else chunk_text[: 1 << 20]
        member(archive, "patch.xp3", bytes(big[: 200 << 20]), zipfile.ZIP_DEFLATED)
        folder_member(archive, "scenario/")
        for folder in range(15):
            folder_member(archive, f"scenario/{folder:02d}/")
            for index in range(100):
                size = rng.randint(1000, 140000)
                data = text_block(rng, chunk_text, size)
                member(archive, f"scenario/{folder:02d}/text{index:03d}.ks", data, zipfile.ZIP_DEFLATED)
        folder_member(archive, "movie/")
        for index in range(20):
            member(archive, f"movie/clip{index:02d}.bin", rng.randbytes(2 << 20), zipfile.ZIP_STORED)


def many_members(rng):
    """(name, data or None for a folder, method) for each member of --many, in order."""
    chunk_text = text_pool(rng, 4 << 20)
    members = []
    for folder in range(20):
        members.append((f"text{folder:02d}/", None, None))
        for index in range(100):
            data = text_block(rng, chunk_text, rng.randint(1000, 20000))
            members.append((f"text{folder:02d}/line{index:03d}.ks", data, zipfile.ZIP_DEFLATED))
    members.append(("image/", None, None))
    for index in range(30):
        members.append((f"image/cg{index:02d}.bin", rng.randbytes(1 << 20), zipfile.ZIP_STORED))
    return members


def write_members(path, members):
    with zipfile.ZipFile(path, "w", allowZip64=False) as archive:
        for name, data, method in members:
            if data is None:
                folder_member(archive, name)
            else:
                member(archive, name, data, method)


def many(path):
    write_members(path, many_members(random.Random(20240518)))


def upgrade(path):
    members = many_members(random.Random(20240518))
    rng = random.Random(20240520)
    files = [i for i, (_, data, _) in enumerate(members) if data is not None]
    changed = set(files[::20])  # 5 %
    gone = set(rng.sample([i for i in files if i not in changed], 10))
    out = []
    for i, (name, data, method) in enumerate(members):
        if i in gone:
            continue
        if i in changed:
            data = data[: len(data) // 2] + b"version 1.1\n" + data[len(data) // 2 :]
        out.append((name, data, method))
    for index in range(10):
        out.append((f"text{index:02d}/new{index:03d}.ks", text_pool(rng, 16 << 10)[: 4000 + index * 100],
                    zipfile.ZIP_DEFLATED))
    write_members(path, out)


def one(path):
    rng = random.Random(20240519)
    with zipfile.ZipFile(path, "w", allowZip64=False) as archive:
        member(archive, "line000.ks", text_block(rng, text_pool(rng, 1 << 20), 10000), zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    if sys.argv[1] == "--many":
        many(sys.argv[2])
    elif sys.argv[1] == "--one":
        one(sys.argv[2])
    elif sys.argv[1] == "--upgrade":
        upgrade(sys.argv[2])
    else:
        main(sys.argv[1])
