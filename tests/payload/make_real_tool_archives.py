#!/usr/bin/python3
"""Packs one source tree with the ZIP tools players and translation teams use (Info-ZIP
zip, Python's zipfile, bsdtar, 7z) and, beside each archive, writes the tree that an
extraction must leave, as Python's zipfile reads it from the archive.

Usage: make_real_tool_archives.py OUT_DIR
Writes OUT_DIR/index.txt (one archive stem a line), STEM.zip and STEM.expect.

STEM.expect, UTF-8, tab-separated:
  result  R
  dir     PATH
  file    PATH  SIZE  CRC32  WRITE  ACCESS     (times as FILETIME ticks)
PATH is relative to the target folder, with backslashes.
"""
import calendar
import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

GBK = "gbk"
TICKS = 10_000_000
EPOCH_1601 = 11_644_473_600


def write(path, data, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def make_tree(root, gbk_names, utf8_names, nested=True, lookalike=False):
    """The same content every time; the names a tool can carry decide what is added."""
    if os.path.exists(root):
        for dirpath, dirs, files in os.walk(root):
            for n in dirs + files:
                os.chmod(os.path.join(dirpath, n), 0o755)
        shutil.rmtree(root)
    os.makedirs(root)
    r = root.encode()
    write(r + b"/a.txt", b"hello\n")
    write(r + b"/big.txt", b"".join(b"line %d of text\n" % i for i in range(800)))
    write(r + b"/noise.bin", bytes((i * 2654435761 >> 13) & 0xFF for i in range(3000)))
    write(r + b"/empty.txt", b"")
    write(r + b"/ro.txt", b"read-only\n", 0o444)
    if nested:
        os.makedirs(r + b"/empty_dir")
        write(r + b"/sub/deeper/n.txt", b"nested\n")
    if gbk_names:
        write(r + "/中文.txt".encode(GBK), "GBK 名字\n".encode())
        write(r + b"/\x81\x5C.txt", b"trail byte 5C\n")  # 乗
        if nested:
            write(r + "/资料/说明.txt".encode(GBK), b"in a GBK folder\n")
    if lookalike:
        # 目录 in GBK (C4 BF C2 BC) is also valid UTF-8 (for U+013F U+00BC).
        write(r + "/目录/说明.txt".encode(GBK), b"in a GBK folder\n")
    if utf8_names:
        write(r + "/汉字.txt".encode(), "UTF-8 名字\n".encode())
        if nested:
            write(r + "/文件夹/内容.txt".encode(), b"in a UTF-8 folder\n")
    # Fixed times, so that UT blocks carry known values.
    for dirpath, dirs, files in os.walk(r):
        for n in files:
            os.utime(os.path.join(dirpath, n), (1_500_000_000, 1_600_000_000), follow_symlinks=False)


def run(cmd, cwd, locale="C.UTF-8", stdin=None, stdout=None):
    env = dict(os.environ, LC_ALL=locale, LANG=locale, TZ="UTC")
    subprocess.run(cmd, cwd=cwd, env=env, check=True, stdin=stdin, stdout=stdout,
                   stderr=subprocess.DEVNULL)


def python_zip(src, out, method, streamed=False):
    sink = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            return sink.write(b)

    target = Unseekable() if streamed else out
    with zipfile.ZipFile(target, "w", compression=method) as z:
        for dirpath, dirs, files in sorted(os.walk(src)):
            dirs.sort()
            rel = os.path.relpath(dirpath, src)
            if rel != ".":
                z.write(dirpath, rel)
            for n in sorted(files):
                p = os.path.join(dirpath, n)
                z.write(p, os.path.relpath(p, src))
    if streamed:
        with open(out, "wb") as f:
            f.write(sink.getvalue())


def python_zip64(src, out):
    """ZIP64 local headers and sizes for every file, as zipfile writes a member of unknown size."""
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for dirpath, dirs, files in sorted(os.walk(src)):
            dirs.sort()
            rel = os.path.relpath(dirpath, src)
            if rel != ".":
                z.write(dirpath, rel)
            for n in sorted(files):
                p = os.path.join(dirpath, n)
                info = zipfile.ZipInfo.from_file(p, os.path.relpath(p, src))
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(p, "rb") as f, z.open(info, "w", force_zip64=True) as member:
                    member.write(f.read())


def dos_ticks(date_time):
    y, mo, d, h, mi, s = date_time
    return (calendar.timegm((y, mo, d, h, mi, s, 0, 0, 0)) + EPOCH_1601) * TICKS


def local_extra(raw, info):
    o = info.header_offset
    name_len, extra_len = struct.unpack("<HH", raw[o + 26:o + 30])
    return raw[o + 30 + name_len:o + 30 + name_len + extra_len]


def times(info, extra):
    """[creation, access, write]: the DOS time, replaced by the first UT block's counts."""
    t = [dos_ticks(info.date_time)] * 3
    at = 0
    while len(extra) - at >= 5:
        ident, size = struct.unpack("<HH", extra[at:at + 4])
        if ident != 0x5455:
            at += 4 + size
            continue
        end = min(len(extra), at + 4 + size)
        flags = extra[at + 4]
        p = at + 5
        for bit, slot in ((0, 2), (1, 1), (2, 0)):
            if flags & (1 << bit):
                if p + 4 <= end:
                    (secs,) = struct.unpack("<i", extra[p:p + 4])
                    t[slot] = (secs + EPOCH_1601) * TICKS
                p += 4
        break
    return t


def describe(archive):
    raw = open(archive, "rb").read()
    z = zipfile.ZipFile(archive)
    lines = []
    made = {""}  # folders that exist: the target and those made so far

    def make(levels):  # every missing level, outermost first
        for i in range(1, len(levels) + 1):
            folder = "\\".join(levels[:i])
            if folder not in made:
                made.add(folder)
                lines.append("dir\t" + folder)

    for info in z.infolist():
        stored = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
        name = stored.decode("utf-8" if info.flag_bits & 0x800 else GBK)
        levels = [l for l in name.replace("\\", "/").split("/") if l not in ("", ".")]
        path = "\\".join(levels)
        x = info.external_attr
        # A folder by either directory bit, or by a name ending in "/" whatever its attributes.
        if x & 0x10 or x & 0x40000000 or stored.endswith(b"/"):
            make(levels)
            continue
        # The folders an archive does not list are made for its files.
        make(levels[:-1])
        data = z.read(info)
        c, a, w = times(info, local_extra(raw, info))
        lines.append("file\t%s\t%d\t%08x\t%d\t%d" % (path, len(data), zlib.crc32(data), w, a))
    return ["result\t1"] + lines


def python_files_only(src, out):
    """A file-only script: no folder entries at all."""
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for dirpath, dirs, files in sorted(os.walk(src)):
            dirs.sort()
            for n in sorted(files):
                p = os.path.join(dirpath, n)
                z.write(p, os.path.relpath(p, src))


def python_bare_infos(src, out):
    """Every entry as a bare ZipInfo, as scripts write them: folders as ZipInfo("字体/")
    with no attributes at all (external_attr 0), files likewise, folders listed after
    the files that are in them."""
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for dirpath, dirs, files in sorted(os.walk(src)):
            dirs.sort()
            rel = os.path.relpath(dirpath, src)
            for n in sorted(files):
                p = os.path.join(dirpath, n)
                with open(p, "rb") as f:
                    z.writestr(zipfile.ZipInfo(os.path.relpath(p, src)), f.read())
            if rel != ".":
                z.writestr(zipfile.ZipInfo(rel + "/"), b"")
        z.writestr(zipfile.ZipInfo("字体/"), b"")
        z.writestr(zipfile.ZipInfo("字体/黑体.ttf"), b"font bytes")


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    work = os.path.join(out, "src")
    stems = []

    def archive(stem, tree, make):
        make_tree(work, **tree)
        path = os.path.join(out, stem + ".zip")
        if os.path.exists(path):
            os.remove(path)
        make(work, path)
        with open(os.path.join(out, stem + ".expect"), "w", encoding="utf-8") as f:
            f.write("\n".join(describe(path)) + "\n")
        stems.append(stem)

    both = dict(gbk_names=True, utf8_names=True)
    utf8 = dict(gbk_names=False, utf8_names=True)
    gbk = dict(gbk_names=True, utf8_names=False)
    flat = dict(gbk_names=True, utf8_names=False, nested=False)

    # Info-ZIP keeps raw bytes, and flags names that are valid UTF-8.
    archive("infozip_deflated", both, lambda s, p: run(["zip", "-qr", p, "."], s))
    archive("infozip_stored", both, lambda s, p: run(["zip", "-qr0", p, "."], s))
    archive("infozip_no_folder_members", flat, lambda s, p: run(["zip", "-qrD", p, "."], s))
    archive("infozip_no_folder_members_nested", both, lambda s, p: run(["zip", "-qrD", p, "."], s))

    def streamed(s, p):  # to a pipe: sizes in data descriptors
        zip_ = subprocess.Popen(["zip", "-qr", "-", "."], cwd=s, stdout=subprocess.PIPE,
                                env=dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC"))
        with open(p, "wb") as f:
            shutil.copyfileobj(zip_.stdout, f)
        if zip_.wait() != 0:
            raise SystemExit("zip - failed")
    archive("infozip_streamed", both, streamed)
    # Info-ZIP flags a GBK name that happens to be valid UTF-8; the folder then gets
    # another name than the files inside it, whose own folder is made for them.
    archive("infozip_gbk_name_valid_as_utf8", dict(gbk_names=False, utf8_names=False, lookalike=True),
            lambda s, p: run(["zip", "-qr", p, "."], s))

    def from_stdin(s, p):  # a member of unknown size: ZIP64 sizes in the local header
        with open(os.path.join(s, "big.txt"), "rb") as f:
            run(["zip", "-q", p, "-"], s, stdin=f)
    archive("infozip_from_stdin", flat, from_stdin)
    # ZIP64 records and sizes, which streaming writers give small archives too.
    archive("infozip_zip64", both, lambda s, p: run(["zip", "-qr", "-fz", p, "."], s))

    # Python writes non-ASCII names as flagged UTF-8 only.
    archive("python_deflated", utf8, lambda s, p: python_zip(s, p, zipfile.ZIP_DEFLATED))
    archive("python_stored", utf8, lambda s, p: python_zip(s, p, zipfile.ZIP_STORED))
    archive("python_streamed", utf8, lambda s, p: python_zip(s, p, zipfile.ZIP_DEFLATED, streamed=True))
    archive("python_no_folder_entries", utf8, python_files_only)
    archive("python_folder_entries_without_attributes", utf8, python_bare_infos)
    archive("python_zip64", utf8, python_zip64)

    # bsdtar flags every name in a UTF-8 locale, and none in the C locale.
    archive("bsdtar_utf8", utf8, lambda s, p: run(["bsdtar", "--format", "zip", "-cf", p, "."], s))
    archive("bsdtar_gbk_stored", gbk, lambda s, p: run(
        ["bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf", p, "."], s, locale="C"))

    def bsdtar_streamed(s, p):
        with open(p, "wb") as f:
            tar = subprocess.Popen(["bsdtar", "--format", "zip", "-cf", "-", "."], cwd=s, stdout=subprocess.PIPE,
                                   env=dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC"))
            shutil.copyfileobj(tar.stdout, f)
            if tar.wait() != 0:
                raise SystemExit("bsdtar - failed")
    archive("bsdtar_streamed", utf8, bsdtar_streamed)
    archive("bsdtar_zip64", utf8, lambda s, p: run(["bsdtar", "--format", "zip", "--options", "zip:zip64", "-cf", p, "."], s))

    archive("7z_deflated", both, lambda s, p: run(["7z", "a", "-tzip", p, "."], s, stdout=subprocess.DEVNULL))
    archive("7z_stored", both, lambda s, p: run(["7z", "a", "-tzip", "-mx0", p, "."], s, stdout=subprocess.DEVNULL))

    make_tree(work, gbk_names=False, utf8_names=False)
    shutil.rmtree(work)
    with open(os.path.join(out, "index.txt"), "w") as f:
        f.write("\n".join(stems) + "\n")


if __name__ == "__main__":
    main()
