#!/usr/bin/python3
"""The build's check of database.bin, against archives made by the common tools: those
the installer takes must pass, those players' installers would refuse must stop the
build with the member and what is wrong. Then the build's own packing: the same bytes
from two copies of a folder, and an archive the check takes.

Usage: archive_check_test.py ARCHIVE_CHECK PACK_ZIP WORK_DIR"""
import os
import shutil
import subprocess
import struct
import sys
import time
import unittest
import zipfile

CHECK, PACK, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]

TEXT = "翻译文本 translated text\n" * 2000
FOLDER = {
    "patch.xp3": TEXT.encode("utf-8"),
    "data/说明.txt": "说明\n".encode("utf-8"),
    "data/empty.txt": b"",
    "data/random.bin": os.urandom(4096),
}


def make_folder(root, files=FOLDER):
    shutil.rmtree(root, ignore_errors=True)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return root


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{command} failed:\n{result.stdout}{result.stderr}")


def check(archive):
    return subprocess.run([CHECK, archive], capture_output=True, text=True)


def python_zip(path, members, **options):
    with zipfile.ZipFile(path, "w", **options) as z:
        for name, data in members:
            z.writestr(name, data)


def damage_member(path, member, out):
    """Flips one byte in the middle of the member's stored data."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        entry = z.getinfo(member)
    start = entry.header_offset
    name_length, extra_length = struct.unpack("<HH", data[start + 26:start + 30])
    data[start + 30 + name_length + extra_length + entry.compress_size // 2] ^= 0xFF
    open(out, "wb").write(data)


class ArchivesFromTools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(WORK, "tools")
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.folder = make_folder(os.path.join(cls.work, "translated"))
        run("zip", "-qr", os.path.join(cls.work, "zip.zip"), ".", cwd=cls.folder)
        run("zip", "-qr0", os.path.join(cls.work, "zip0.zip"), ".", cwd=cls.folder)

    def path(self, name):
        return os.path.join(self.work, name)

    def test_archives_the_installer_takes_pass(self):
        inside = self.folder
        cases = [
            ("zip -r", ["zip", "-qr", self.path("zip.zip"), "."]),
            ("zip -r -0 (stored)", ["zip", "-qr0", self.path("zip0.zip"), "."]),
            ("zip -r -9", ["zip", "-qr9", self.path("zip9.zip"), "."]),
            ("zip -r -D (no folder members)", ["zip", "-qrD", self.path("zipD.zip"), "."]),
            ("zip -r -fz (ZIP64)", ["zip", "-qr", "-fz", self.path("zip64fz.zip"), "."]),
            ("bsdtar zip:zip64", ["bsdtar", "--format", "zip", "--options", "zip:zip64", "-cf", self.path("bsdtar64.zip"), "."]),
            ("7z -tzip", ["7z", "a", "-bd", "-bso0", "-tzip", self.path("7z.zip"), "."]),
            ("7z -tzip -mcu=on (UTF-8 names)", ["7z", "a", "-bd", "-bso0", "-tzip", "-mcu=on", self.path("7zu.zip"), "."]),
            ("bsdtar --format zip", ["bsdtar", "--format", "zip", "-cf", self.path("bsdtar.zip"), "."]),
            ("the build's own packer", ["/usr/bin/python3", PACK, inside, self.path("packed.zip")]),
        ]
        for label, command in cases:
            with self.subTest(label):
                archive = command[-1] if command[0] == "/usr/bin/python3" else command[-2]
                if os.path.exists(archive):
                    os.remove(archive)
                run(*command, cwd=inside)
                result = check(archive)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("patch.xp3 at the top level", result.stdout)
        for label, members in [("Python zipfile, deflated, folders listed", [("data/", ""), ("data/a.txt", "a")]),
                               ("Python zipfile, deflated, no folder members", [("data/sub/a.txt", "a")])]:
            with self.subTest(label):
                archive = self.path("zipfile.zip")
                python_zip(archive, [("patch.xp3", TEXT)] + members, compression=zipfile.ZIP_DEFLATED)
                result = check(archive)
                self.assertEqual(result.returncode, 0, result.stderr)
        with self.subTest("Python zipfile, ZIP64 local headers"):
            archive = self.path("zip64.zip")
            with zipfile.ZipFile(archive, "w", compression=zipfile.ZIP_DEFLATED) as z:
                for name, data in [("patch.xp3", TEXT), ("data/a.txt", "a")]:
                    with z.open(name, "w", force_zip64=True) as member:
                        member.write(data.encode("utf-8"))
            result = check(archive)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_archives_players_would_refuse_stop_the_build(self):
        inside = self.folder
        made = {
            "7z.7z": ["7z", "a", "-bd", "-bso0", self.path("7z.7z"), "."],
            "bzip2.zip": ["zip", "-qr", "-Z", "bzip2", self.path("bzip2.zip"), "."],
            "password.zip": ["zip", "-qr", "-P", "secret", self.path("password.zip"), "."],
            "deflate64.zip": ["7z", "a", "-bd", "-bso0", "-tzip", "-mm=Deflate64", self.path("deflate64.zip"), "."],
            "lzma.zip": ["7z", "a", "-bd", "-bso0", "-tzip", "-mm=LZMA", self.path("lzma.zip"), "."],
            "aes.zip": ["7z", "a", "-bd", "-bso0", "-tzip", "-mem=AES256", "-psecret", self.path("aes.zip"), "."],
            "tar.zip": ["bsdtar", "-cf", self.path("tar.zip"), "."],
        }
        for command in made.values():
            run(*command, cwd=inside)
        run("zip", "-qr", self.path("one_too_deep.zip"), "translated", cwd=self.work)
        damage_member(self.path("zip.zip"), "patch.xp3", self.path("damaged_deflated.zip"))
        damage_member(self.path("zip0.zip"), "patch.xp3", self.path("damaged_stored.zip"))
        with open(self.path("zip.zip"), "rb") as f:
            whole = f.read()
        with open(self.path("cut.zip"), "wb") as f:
            f.write(whole[: len(whole) // 2])
        with open(self.path("text.zip"), "w") as f:
            f.write("not an archive\n")
        python_zip(self.path("climbs.zip"), [("patch.xp3", "x"), ("../outside.txt", "x")])
        python_zip(self.path("device.zip"), [("patch.xp3", "x"), ("data/CON.txt", "x")])
        python_zip(self.path("colon.zip"), [("patch.xp3", "x"), ("data:stream", "x")])
        python_zip(self.path("reserved.zip"), [("patch.xp3", "x"), ("~tvc~journal", "x")])
        python_zip(self.path("no_patch.zip"), [("data/a.txt", "x")])
        python_zip(self.path("case.zip"), [("patch.xp3", "x"), ("Readme.txt", "1"), ("README.TXT", "2")])
        python_zip(self.path("file_and_folder.zip"), [("patch.xp3", "x"), ("data", "1"), ("data/a.txt", "2")])
        python_zip(self.path("long_level.zip"), [("patch.xp3", "x"), ("d/" + "n" * 256, "x")])
        with open(self.path("in_front.zip"), "wb") as f:
            f.write(b"#!/bin/sh\nexit 0\n" + whole)
        # ZIP64 end records whose counts disagree: the ordinary one says one member.
        run("zip", "-qr", "-fz", self.path("zip64_disagree.zip"), ".", cwd=inside)
        data = bytearray(open(self.path("zip64_disagree.zip"), "rb").read())
        data[-22 + 8:-22 + 12] = struct.pack("<HH", 1, 1)
        open(self.path("zip64_disagree.zip"), "wb").write(data)
        python_zip(self.path("empty.zip"), [])
        # Name bytes that are not GBK, without the UTF-8 flag.
        python_zip(self.path("not_gbk.zip"), [("patch.xp3", "x"), ("placeholder-name", "x")])
        data = open(self.path("not_gbk.zip"), "rb").read().replace(b"placeholder-name", b"bad\xff\xffname-xxxxxx")
        open(self.path("not_gbk.zip"), "wb").write(data)

        cases = [
            ("7z.7z", "is a 7z archive, not a ZIP archive"),
            ("tar.zip", "is a tar archive"),
            ("text.zip", "is not a ZIP archive"),
            ("empty.zip", "is an empty ZIP archive"),
            ("cut.zip", "cut short"),
            ("bzip2.zip", 'member "patch.xp3" is compressed with bzip2 (method 12)'),
            ("deflate64.zip", 'member "patch.xp3" is compressed with Deflate64 (method 9)'),
            ("lzma.zip", 'member "patch.xp3" is compressed with LZMA (method 14)'),
            ("password.zip", 'member "patch.xp3" is encrypted (password)'),
            ("aes.zip", 'member "patch.xp3" is encrypted (AES)'),
            ("damaged_deflated.zip", 'member "patch.xp3" is damaged'),
            ("damaged_stored.zip", 'member "patch.xp3" is damaged: its data does not match its CRC-32'),
            ("one_too_deep.zip", 'has patch.xp3 at "translated/patch.xp3", not at the top level'),
            ("no_patch.zip", "has no patch.xp3 at the top level"),
            ("climbs.zip", 'member "../outside.txt" has ".."'),
            ("device.zip", 'member "data/CON.txt" has a Windows device name'),
            ("colon.zip", 'member "data:stream" has a colon'),
            ("reserved.zip", 'member "~tvc~journal" has a level beginning with ~tvc~'),
            ("not_gbk.zip", 'member "bad\\xFF\\xFFname-xxxxxx" has a name that is not valid GBK'),
            ("case.zip", 'member "README.TXT" is one name with "Readme.txt" on Windows'),
            ("file_and_folder.zip",
             'member "data/a.txt" is in the folder "data/", one name with "data" on Windows, which the archive has '
             'as a file'),
            ("long_level.zip", "longer than 255 characters"),
            ("in_front.zip", "has other bytes in front of the ZIP archive"),
            ("zip64_disagree.zip", "its ZIP64 and its ordinary end record disagree"),
        ]
        for name, expected in cases:
            with self.subTest(name):
                result = check(self.path(name))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertIn(self.path(name), result.stderr, "the message names the archive")


def raw_names_zip(path, names, utf8_flag=True):
    """An archive whose members have exactly these name bytes, flagged UTF-8 or not."""
    with zipfile.ZipFile(path, "w") as z:
        for i, _ in enumerate(names):
            z.writestr(f"placeholder{i:04d}", "x")
    data = open(path, "rb").read()
    for i, name in enumerate(names):
        # Same length, so that every offset stays right: names are padded in the table below.
        data = data.replace(f"placeholder{i:04d}".encode(), name)
    if not utf8_flag:
        data = data.replace(b"PK\x03\x04\x14\x00\x00\x08", b"PK\x03\x04\x14\x00\x00\x00")
        data = data.replace(b"PK\x01\x02\x14\x03\x14\x00\x00\x08", b"PK\x01\x02\x14\x03\x14\x00\x00\x00")
    open(path, "wb").write(data)


class NamesWindowsWouldChange(unittest.TestCase):
    """What the installer would refuse, or Windows would store under another name, stops
    the build with each member named, for a packed folder and a given archive alike."""

    def test_names_refused(self):
        work = os.path.join(WORK, "names")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        cases = [
            # label, members, expected
            ("letter case only", ["patch.xp3", "Readme.TXT", "readme.txt"],
             'member "readme.txt" is one name with "Readme.TXT" on Windows'),
            ("a folder in two spellings", ["patch.xp3", "Data/a.txt", "data/b.txt"],
             'member "data/b.txt" is in the folder "data/", one name with "Data/" on Windows'),
            ("a file and a folder of one name", ["patch.xp3", "data", "DATA/b.txt"],
             'member "DATA/b.txt" is in the folder "DATA/", one name with "data" on Windows'),
            ("a trailing dot", ["patch.xp3", "notes."], 'member "notes." has a level ending in a dot or a space'),
            ("a trailing space", ["patch.xp3", "notes "], 'member "notes " has a level ending in a dot or a space'),
            ("a folder with a trailing dot", ["patch.xp3", "data./a.txt"], '("data.")'),
            ("a backslash", ["patch.xp3", "data\\a.txt"], 'member "data\\a.txt" has a backslash in its name'),
            ("a level of 256", ["patch.xp3", "a" * 256], "has a level of its name longer than 255 characters"),
            ("a device name", ["patch.xp3", "aux.txt"], 'member "aux.txt" has a Windows device name'),
            ("a character Windows forbids", ["patch.xp3", "why?.txt"], "has a character Windows refuses"),
        ]
        for label, members, expected in cases:
            with self.subTest(label):
                archive = os.path.join(work, "case.zip")
                python_zip(archive, [(m, "x") for m in members])
                result = check(archive)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(expected, result.stderr)
        with self.subTest("a name of 255 and folders of one spelling pass"):
            archive = os.path.join(work, "fine.zip")
            python_zip(archive, [("patch.xp3", "x"), ("data/", ""), ("data/a.txt", "x"), ("data/b.txt", "x"),
                                 ("b" * 255, "x"), ("v1.0/a", "x")])
            result = check(archive)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_utf8_names_without_the_flag_are_refused(self):
        work = os.path.join(WORK, "names")
        os.makedirs(work, exist_ok=True)
        # Placeholders are 15 bytes; each name is padded to that.
        for label, name in [("that also reads as GBK", "说明.txt"), ("that is no GBK", "说明书.txt")]:
            with self.subTest(label):
                archive = os.path.join(work, "unflagged.zip")
                raw = name.encode()
                raw = raw[:-4] + b"_" * (15 - len(raw)) + raw[-4:]
                raw_names_zip(archive, [b"patch.xp3".ljust(15, b"/"), raw], utf8_flag=False)
                with zipfile.ZipFile(archive) as z:
                    self.assertFalse(any(e.flag_bits & 0x800 for e in z.infolist()), "the fixture has no UTF-8 flag")
                result = check(archive)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f'("{raw.decode()}") without the UTF-8 flag', result.stderr)
                self.assertIn("repack with the build's own packer", result.stderr)

    def test_a_packed_folder_is_checked_by_the_same_rules(self):
        folder = make_folder(os.path.join(WORK, "clash"), {"patch.xp3": b"x", "Readme.TXT": b"a", "readme.txt": b"b",
                                                           "notes.": b"c"})
        out = folder + ".bin"
        run("/usr/bin/python3", PACK, folder, out)
        result = check(out)
        self.assertEqual(result.returncode, 1)
        self.assertIn('member "readme.txt" is one name with "Readme.TXT"', result.stderr)
        self.assertIn('member "notes." has a level ending in a dot', result.stderr)


class LinksInTheFolder(unittest.TestCase):
    """Every link is refused and named, what it leads to is never packed, a loop is named."""

    def test_links_are_refused_and_named(self):
        root = os.path.join(WORK, "links")
        folder = make_folder(os.path.join(root, "translated"))
        outside = make_folder(os.path.join(root, "outside"), {"secret.txt": b"not for players"})
        os.symlink(os.path.join(outside, "secret.txt"), os.path.join(folder, "data", "secret.txt"))
        os.symlink(outside, os.path.join(folder, "more"))
        os.symlink("loop", os.path.join(folder, "loop"))
        os.symlink("patch.xp3", os.path.join(folder, "copy.xp3"))
        out = os.path.join(root, "database.bin")
        result = subprocess.run(["/usr/bin/python3", PACK, folder, out], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("Traceback", result.stderr)
        for name, says in [("data/secret.txt", "a link to"), ("more", "a link to"), ("loop", "a link in a loop"),
                           ("copy.xp3", "a link to patch.xp3")]:
            self.assertIn(f"{os.path.join(folder, name)}: {says}", result.stderr)
        self.assertIn("put the file itself there", result.stderr)
        self.assertFalse(os.path.exists(out), "no archive is left")


class BuildPacking(unittest.TestCase):
    def test_two_copies_of_a_folder_pack_to_the_same_bytes(self):
        first = make_folder(os.path.join(WORK, "copy_one"))
        # The second copy is made in the other order, with other times and modes.
        second = make_folder(os.path.join(WORK, "copy_two"), dict(reversed(list(FOLDER.items()))))
        old = time.time() - 86400 * 400
        for folder, _, files in os.walk(second):
            for name in files:
                os.utime(os.path.join(folder, name), (old, old))
                os.chmod(os.path.join(folder, name), 0o444)
        outputs = []
        for folder in (first, second):
            out = folder + ".bin"
            run("/usr/bin/python3", PACK, folder, out)
            outputs.append(open(out, "rb").read())
        self.assertEqual(outputs[0], outputs[1])
        result = check(first + ".bin")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_packed_members_are_listed_named_and_compressed_as_players_need(self):
        folder = make_folder(os.path.join(WORK, "members"))
        out = folder + ".bin"
        run("/usr/bin/python3", PACK, "--time", "1767225600", folder, out)  # 2026-01-01 00:00 UTC
        with zipfile.ZipFile(out) as z:
            entries = z.infolist()
        self.assertEqual([e.filename for e in entries],
                         ["data/", "data/empty.txt", "data/random.bin", "data/说明.txt", "patch.xp3"])
        for e in entries:
            self.assertTrue(e.flag_bits & 0x800, f"{e.filename}: UTF-8 flag")
            self.assertEqual(e.date_time, (2026, 1, 1, 0, 0, 0), e.filename)
        method = {e.filename: e.compress_type for e in entries}
        self.assertEqual(method["patch.xp3"], zipfile.ZIP_DEFLATED, "text gets smaller")
        self.assertEqual(method["data/random.bin"], zipfile.ZIP_STORED, "random bytes do not")
        self.assertEqual(method["data/empty.txt"], zipfile.ZIP_STORED)

    def test_more_than_65535_members_are_packed_as_zip64_and_checked(self):
        folder = os.path.join(WORK, "many")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "data"))
        open(os.path.join(folder, "patch.xp3"), "wb").write(TEXT.encode("utf-8"))
        for i in range(65536):
            open(os.path.join(folder, "data", f"{i:05}.ks"), "wb").write(b"%d" % i)
        out = folder + ".bin"
        run("/usr/bin/python3", PACK, folder, out)
        data = open(out, "rb").read()
        self.assertIn(b"PK\x06\x06", data[-100:], "a ZIP64 end record")
        with zipfile.ZipFile(out) as z:
            self.assertEqual(len(z.infolist()), 65538)
        result = check(out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("65538 members", result.stdout)

    def test_an_empty_folder_is_refused_and_leaves_no_archive(self):
        folder = os.path.join(WORK, "nothing")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        result = subprocess.run(["/usr/bin/python3", PACK, folder, folder + ".bin"], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("is empty", result.stderr)
        self.assertFalse(os.path.exists(folder + ".bin"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
