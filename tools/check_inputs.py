#!/usr/bin/python3
"""Checks the files the build embeds before it embeds them, so that a picture the
program cannot show or a launcher that is not a program stops the build with its name,
instead of reaching players as a grey window or a broken game.

A picture of a size that shows badly, and an icon without the sizes Windows shows, get a
one-line warning, and the build goes on.

Usage: check_inputs.py [--no-warnings] KIND SETTING PATH [KIND SETTING PATH ...]
KIND is jpeg, ico or exe; SETTING is the build setting that named the file.
Every file is checked; the exit status is 1 when any of them is refused."""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Start-of-frame markers: what the installer's JPEG decoder takes, and why not the rest.
SOF_TAKEN = {0xC0: "baseline", 0xC1: "extended sequential", 0xC2: "progressive"}
SOF_REFUSED = {
    0xC3: "a lossless JPEG",
    0xC5: "a hierarchical JPEG", 0xC6: "a hierarchical JPEG", 0xC7: "a hierarchical JPEG",
    0xC9: "an arithmetic-coded JPEG", 0xCA: "an arithmetic-coded JPEG", 0xCB: "an arithmetic-coded JPEG",
    0xCD: "an arithmetic-coded JPEG", 0xCE: "an arithmetic-coded JPEG", 0xCF: "an arithmetic-coded JPEG",
}


# What each picture fills at 100 % display scale: the start window's inside (what the
# 1000 x 600 window's frame leaves) and the dialog's banner. The source of 200 % is twice
# that; over three times 200 % only makes the installer bigger.
PICTURE_SIZES = {"TOVELA_START_BACKGROUND": (994, 575), "TOVELA_DIALOG_BANNER": (600, 300)}
LARGEST_OVER_200 = 3
# The title bar's icon, and Explorer's two at 100 %.
ICON_SIZES = (16, 32, 48)


def other_format(data):
    """Names a common picture or archive format the file is instead, or None."""
    if data.startswith(PNG_SIGNATURE):
        return "a PNG picture"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return "a GIF picture"
    if data[:2] == b"BM":
        return "a BMP picture"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "a WebP picture"
    if data[:4] in (b"II*\0", b"MM\0*"):
        return "a TIFF picture"
    if data[:4] == b"PK\3\4":
        return "a ZIP archive"
    return None


def check_jpeg(data):
    if not data.startswith(b"\xff\xd8"):
        found = other_format(data)
        return f"is {found}, not a JPEG" if found else "is not a JPEG (it does not begin with a JPEG start marker)"
    at = 2
    frame = None
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            return "is a damaged JPEG (a segment header is missing)"
        marker = data[at + 1]
        if marker == 0xFF:  # fill byte
            at += 1
            continue
        if 0xD0 <= marker <= 0xD7 or marker == 0x01:
            at += 2
            continue
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if length < 2 or at + 2 + length > len(data):
            return "is a damaged or cut-short JPEG"
        if marker in SOF_REFUSED:
            return f"is {SOF_REFUSED[marker]}; save it as a baseline or progressive JPEG"
        if marker in SOF_TAKEN:
            precision, _, _, components = struct.unpack(">BHHB", data[at + 4:at + 10])
            if precision != 8:
                return f"is a {precision}-bit JPEG; save it with 8 bits per channel"
            if components not in (1, 3):
                return "is a CMYK JPEG; save it in RGB colours" if components == 4 else \
                    f"is a JPEG with {components} colour components; save it in RGB colours"
            frame = marker
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            check_jpeg.size = (width, height)
        if marker == 0xDA:  # start of scan: the picture data follows
            if frame is None:
                return "is a damaged JPEG (picture data before its frame header)"
            if data.rfind(b"\xff\xd9") < at:
                return "is a cut-short JPEG (no end marker after its picture data)"
            return None
        at += 2 + length
    return "is a damaged or cut-short JPEG (no picture data)"


def check_ico(data):
    found = other_format(data)
    if found:
        return f"is {found}, not an icon (.ico)"
    if len(data) < 6:
        return "is not an icon (.ico): too short"
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1:
        return "is not an icon (.ico)" if kind != 2 else "is a cursor (.cur), not an icon (.ico)"
    if count == 0:
        return "is an icon file with no images"
    if 6 + 16 * count > len(data):
        return "is a damaged icon file (its image list is cut short)"
    for i in range(count):
        size, offset = struct.unpack("<II", data[6 + 16 * i + 8:6 + 16 * i + 16])
        if size < 8 or offset + size > len(data):
            return f"is a damaged icon file (image {i + 1} lies outside the file)"
        image = data[offset:offset + size]
        if not image.startswith(PNG_SIGNATURE) and struct.unpack("<I", image[:4])[0] != 40:
            return f"is a damaged icon file (image {i + 1} is neither a bitmap nor a PNG)"
    return None


def picture_warning(setting, size):
    if setting not in PICTURE_SIZES or size is None:
        return None
    width, height = size
    full_width, full_height = PICTURE_SIZES[setting]
    if width < full_width or height < full_height:
        return (f"is {width} x {height} pixels, smaller than the {full_width} x {full_height} it fills at 100 % "
                f"display scale, so players see it enlarged and soft; give at least that "
                f"(about {2 * full_width} x {2 * full_height} for 200 %)")
    most_width, most_height = LARGEST_OVER_200 * 2 * full_width, LARGEST_OVER_200 * 2 * full_height
    if width > most_width or height > most_height:
        return (f"is {width} x {height} pixels, over three times the {2 * full_width} x {2 * full_height} it fills "
                f"at 200 % display scale: it only makes the installer bigger; about {2 * full_width} x "
                f"{2 * full_height} is sharp at 200 %")
    return None


def icon_warning(data):
    sizes = set()
    for i in range(struct.unpack("<H", data[4:6])[0]):
        width, height = data[6 + 16 * i], data[6 + 16 * i + 1]
        if width == height:
            sizes.add(width or 256)
    missing = [f"{s} x {s}" for s in ICON_SIZES if s not in sizes]
    if not missing:
        return None
    return (f"has no {' or '.join(missing)} image, which Windows shows in the title bar and Explorer at 100 % "
            f"(it scales another, softer, instead): give 16 x 16, 32 x 32 and 48 x 48")


def check_exe(data):
    if data[:2] != b"MZ" or len(data) < 64:
        return "is not a Windows program (.exe)"
    pe = struct.unpack("<I", data[60:64])[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return "is not a Windows program (.exe): it has no PE header"
    return None


CHECKS = {"jpeg": check_jpeg, "ico": check_ico, "exe": check_exe}


def main(args):
    warnings = True
    if args and args[0] == "--no-warnings":
        warnings = False
        args = args[1:]
    if len(args) % 3 != 0 or not args:
        sys.exit(__doc__)
    failed = False
    for kind, setting, path in zip(args[0::3], args[1::3], args[2::3]):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            print(f"{setting}: {path} cannot be read: {e.strerror}", file=sys.stderr)
            failed = True
            continue
        check_jpeg.size = None
        problem = CHECKS[kind](data)
        if problem:
            print(f"{setting}: {path} {problem}", file=sys.stderr)
            failed = True
            continue
        warning = None
        if kind == "jpeg":
            warning = picture_warning(setting, check_jpeg.size)
        elif kind == "ico":
            warning = icon_warning(data)
        if warning and warnings:
            print(f"{setting}: warning: {path} {warning}", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
