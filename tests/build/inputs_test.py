#!/usr/bin/python3
"""The build's check of the pictures and icon it embeds: a picture that shows badly at the
display scales players use, and an icon without the sizes Windows shows, get one warning
line each and the build goes on; pictures and icons of the right sizes pass in silence.

Usage: inputs_test.py CHECK_INPUTS WORK_DIR"""
import os
import shutil
import subprocess
import sys
import unittest

from PIL import Image

CHECK, WORK = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]


def picture(name, size):
    path = os.path.join(WORK, name)
    Image.new("RGB", size, (40, 80, 120)).save(path, "JPEG")
    return path


def icon(name, sizes):
    path = os.path.join(WORK, name)
    Image.new("RGBA", (256, 256), (40, 80, 120, 255)).save(path, "ICO", sizes=[(s, s) for s in sizes])
    return path


def check(kind, setting, path):
    return subprocess.run(["/usr/bin/python3", CHECK, kind, setting, path], capture_output=True, text=True)


class PictureAndIconSizes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def test_sizes_that_show_badly_warn_and_pass(self):
        cases = [
            ("start picture below 100 %", "jpeg", "TOVELA_START_BACKGROUND", picture("small.jpg", (800, 575)),
             "is 800 x 575 pixels, smaller than the 994 x 575"),
            ("banner below 100 % in height", "jpeg", "TOVELA_DIALOG_BANNER", picture("flat.jpg", (600, 200)),
             "smaller than the 600 x 300"),
            ("start picture over three times 200 %", "jpeg", "TOVELA_START_BACKGROUND", picture("huge.jpg", (6000, 1200)),
             "over three times the 1988 x 1150"),
            ("icon without 16 and 48", "ico", "TOVELA_WINDOW_ICON", icon("one.ico", [32]),
             "has no 16 x 16 or 48 x 48 image"),
        ]
        for label, kind, setting, path, expected in cases:
            with self.subTest(label):
                result = check(kind, setting, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith(f"{setting}: warning: {path} "), lines[0])
                self.assertIn(expected, lines[0])

    def test_sizes_that_show_well_pass_in_silence(self):
        cases = [
            ("start picture at 100 %", "jpeg", "TOVELA_START_BACKGROUND", picture("full.jpg", (994, 575))),
            ("start picture for 200 %", "jpeg", "TOVELA_START_BACKGROUND", picture("double.jpg", (2000, 1200))),
            ("banner at three times 200 %", "jpeg", "TOVELA_DIALOG_BANNER", picture("big.jpg", (3600, 1800))),
            ("icon with 16, 32, 48 and 256", "ico", "TOVELA_WINDOW_ICON", icon("full.ico", [16, 32, 48, 256])),
        ]
        for label, kind, setting, path in cases:
            with self.subTest(label):
                result = check(kind, setting, path)
                self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
