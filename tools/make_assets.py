#!/usr/bin/python3
"""Writes the stand-in art under assets/: the start screen background, the
install/uninstall dialog banner and the window icon.

Run with the system Python (needs Pillow and fonts-wqy-microhei):
    /usr/bin/python3 tools/make_assets.py

The output is byte-for-byte the same on every run: no timestamps, fixed seeds.
"""

import io
import math
import os
import random
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# Dusk sky, top to bottom.
SKY = [
    (0.00, (12, 18, 50)),
    (0.38, (40, 40, 98)),
    (0.66, (122, 74, 130)),
    (0.86, (206, 116, 132)),
    (1.00, (240, 164, 142)),
]
TEXT = (255, 244, 236)
SHADOW = (24, 14, 48)


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def sky_colour(t):
    for (t0, c0), (t1, c1) in zip(SKY, SKY[1:]):
        if t <= t1:
            return lerp(c0, c1, (t - t0) / (t1 - t0))
    return SKY[-1][1]


def vertical_gradient(size, top=0.0, bottom=1.0):
    w, h = size
    column = Image.new("RGB", (1, h))
    column.putdata([sky_colour(top + (bottom - top) * y / max(h - 1, 1)) for y in range(h)])
    return column.resize((w, h), Image.NEAREST)


def font(px):
    return ImageFont.truetype(FONT, px)


def glow(base, centre, radius, colour, strength):
    """Adds a soft round light, e.g. the afterglow of the sun under the hills."""
    layer = Image.new("L", base.size, 0)
    cx, cy = centre
    ImageDraw.Draw(layer).ellipse((cx - radius, cy - radius * 0.6, cx + radius, cy + radius * 0.6),
                                  fill=round(255 * strength))
    layer = layer.filter(ImageFilter.GaussianBlur(radius * 0.45))
    base.paste(Image.new("RGB", base.size, colour), (0, 0), layer)


def stars(base, rng, count, max_x, max_y):
    """Small stars, thinning out towards the horizon. Kept left of max_x so the
    button column on the right sits on a calm sky."""
    w, h = base.size
    dots = Image.new("L", base.size, 0)
    halos = Image.new("L", base.size, 0)
    d, dh = ImageDraw.Draw(dots), ImageDraw.Draw(halos)
    for _ in range(count):
        x = rng.uniform(0, max_x)
        y = max_y * rng.random() ** 1.6
        fade = 1.0 - 0.8 * y / max_y
        r = rng.choice((0.6, 0.8, 1.0, 1.0, 1.3, 1.7))
        d.ellipse((x - r, y - r, x + r, y + r), fill=round(255 * fade * rng.uniform(0.55, 1.0)))
        if r > 1.2:
            dh.ellipse((x - 5 * r, y - 5 * r, x + 5 * r, y + 5 * r), fill=round(70 * fade))
    dots = dots.filter(ImageFilter.GaussianBlur(0.6))
    halos = halos.filter(ImageFilter.GaussianBlur(6))
    white = Image.new("RGB", base.size, (255, 246, 232))
    base.paste(white, (0, 0), halos)
    base.paste(white, (0, 0), dots)


def moon(base, centre, radius):
    cx, cy = centre
    s = 4  # draw large, then shrink, for a smooth edge
    box = round(radius * 2 + 8) * s
    m = Image.new("L", (box, box), 0)
    dm = ImageDraw.Draw(m)
    c = box / 2
    R = radius * s
    dm.ellipse((c - R, c - R, c + R, c + R), fill=255)
    off = R * 0.45
    dm.ellipse((c - R + off, c - R - off * 0.5, c + R + off, c + R - off * 0.5), fill=0)
    m = m.resize((box // s, box // s), Image.LANCZOS)
    x0, y0 = round(cx - m.width / 2), round(cy - m.height / 2)
    halo = Image.new("L", base.size, 0)
    ImageDraw.Draw(halo).ellipse((cx - radius * 2.2, cy - radius * 2.2, cx + radius * 2.2, cy + radius * 2.2),
                                 fill=40)
    halo = halo.filter(ImageFilter.GaussianBlur(radius))
    base.paste(Image.new("RGB", base.size, (255, 226, 210)), (0, 0), halo)
    base.paste(Image.new("RGB", m.size, (255, 240, 220)), (x0, y0), m)


def clouds(base, rng, count, band, max_x, colour, alpha):
    w, h = base.size
    layer = Image.new("L", base.size, 0)
    d = ImageDraw.Draw(layer)
    for _ in range(count):
        cx = rng.uniform(0.02 * w, max_x)
        cy = rng.uniform(*band) * h
        rx = rng.uniform(0.08, 0.16) * w
        ry = rx * rng.uniform(0.06, 0.10)
        d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=alpha)
        d.ellipse((cx - rx * 0.5, cy - ry * 2.2, cx + rx * 0.4, cy + ry * 0.6), fill=alpha)
    layer = layer.filter(ImageFilter.GaussianBlur(h * 0.018))
    base.paste(Image.new("RGB", base.size, colour), (0, 0), layer)


def hills(base, base_y, amp, waves, colour, haze=0.0):
    """One ridge of rolling hills; waves are (cycles across the width, weight, phase)."""
    w, h = base.size
    s = 4
    pts = []
    for i in range(0, w * s + 1, 4):
        x = i / (w * s)
        y = base_y + amp * sum(k * math.sin(2 * math.pi * f * x + p) for f, k, p in waves)
        pts.append((i, y * h * s))
    pts += [(w * s, h * s), (0, h * s)]
    m = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    m = m.resize((w, h), Image.LANCZOS)
    if haze:
        m = m.filter(ImageFilter.GaussianBlur(haze))
    base.paste(Image.new("RGB", base.size, colour), (0, 0), m)


def text_with_shadow(base, pos, text, fnt, fill=TEXT, blur=6, spread=3):
    shadow = Image.new("L", base.size, 0)
    ImageDraw.Draw(shadow).text(pos, text, font=fnt, fill=150, stroke_width=spread, stroke_fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(blur))
    base.paste(Image.new("RGB", base.size, SHADOW), (0, 0), shadow)
    ImageDraw.Draw(base).text(pos, text, font=fnt, fill=fill)


def ink_box(text, fnt):
    """Box of the drawn pixels when drawn at (0, 0). Unlike getbbox() this
    leaves out the wide side bearings of full-width brackets like 《."""
    _, _, r, b = fnt.getbbox(text)
    m = Image.new("L", (r + 8, b + 8), 0)
    ImageDraw.Draw(m).text((0, 0), text, font=fnt, fill=255)
    return m.getbbox()


def fit_font(text, max_width, start_px):
    px = start_px
    while px > 8 and ink_box(text, font(px))[2] > max_width:
        px -= 1
    return font(px)


def dusk_scene(size, seed, calm_from):
    """The shared landscape: sky, afterglow, moon, stars, clouds, three ridges."""
    w, h = size
    rng = random.Random(seed)
    img = vertical_gradient(size)
    glow(img, (0.30 * w, 0.92 * h), 0.55 * w, (255, 190, 150), 0.45)
    stars(img, rng, round(w * h / 7000), calm_from * w, 0.55 * h)
    clouds(img, rng, 5, (0.56, 0.70), calm_from * w, (248, 186, 176), 70)
    hills(img, 0.80, 0.035, [(1.3, 1.0, 0.4), (3.1, 0.45, 1.9), (7.0, 0.12, 0.3)], (124, 72, 120), haze=1.5)
    hills(img, 0.87, 0.030, [(1.0, 1.0, 2.6), (2.4, 0.6, 0.8), (5.5, 0.15, 2.2)], (78, 46, 96), haze=0.8)
    hills(img, 0.94, 0.025, [(0.8, 1.0, 4.1), (2.0, 0.5, 1.2), (6.5, 0.12, 0.7)], (38, 24, 62))
    return img, rng


def ornament(base, x, y, length, colour=(246, 200, 190)):
    """A thin rule with a small diamond at its left end."""
    d = ImageDraw.Draw(base)
    d.line((x + 14, y, x + length, y), fill=colour, width=2)
    d.polygon([(x, y), (x + 6, y - 6), (x + 12, y), (x + 6, y + 6)], fill=colour)


def make_background():
    w, h = 1180, 720
    img, _ = dusk_scene((w, h), 20240701, calm_from=0.74)
    moon(img, (0.60 * w, 0.17 * h), 26)
    left = round(0.075 * w)
    title = "《Tovela》汉化1.0"
    tf = fit_font(title, 0.56 * w, 84)
    tb = ink_box(title, tf)
    top = round(0.27 * h)
    text_with_shadow(img, (left - tb[0], top - tb[1]), title, tf)
    rule_y = top + (tb[3] - tb[1]) + 30
    ornament(img, left, rule_y, round(0.32 * w))
    sub = "岚舟汉化组"
    sf = font(round(tf.size * 0.5))
    sb = ink_box(sub, sf)
    text_with_shadow(img, (left - sb[0], rule_y + 22 - sb[1]), sub, sf, fill=(250, 222, 214),
                     blur=4, spread=2)
    return img


def make_banner():
    w, h = 1017, 509
    img, _ = dusk_scene((w, h), 20240702, calm_from=1.0)
    moon(img, (0.84 * w, 0.20 * h), 22)
    sub = "《Tovela》"
    sf = font(44)
    title = "汉化安装与卸载"
    tf = fit_font(title, 0.70 * w, 96)
    sb, tb = ink_box(sub, sf), ink_box(title, tf)
    top = round(0.21 * h)
    text_with_shadow(img, ((w - (sb[2] - sb[0])) // 2 - sb[0], top - sb[1]), sub, sf,
                     fill=(250, 222, 214), blur=4, spread=2)
    ty = top + (sb[3] - sb[1]) + 30
    text_with_shadow(img, ((w - (tb[2] - tb[0])) // 2 - tb[0], ty - tb[1]), title, tf)
    ry = ty + (tb[3] - tb[1]) + 34
    half = round(0.22 * w)
    d = ImageDraw.Draw(img)
    col = (246, 200, 190)
    d.line((w // 2 - half, ry, w // 2 - 12, ry), fill=col, width=2)
    d.line((w // 2 + 12, ry, w // 2 + half, ry), fill=col, width=2)
    d.polygon([(w // 2 - 6, ry), (w // 2, ry - 6), (w // 2 + 6, ry), (w // 2, ry + 6)], fill=col)
    return img


def jpeg_bytes(img, description):
    exif = Image.Exif()
    exif[0x010E] = description  # ImageDescription
    exif[0x0131] = "tools/make_assets.py"  # Software
    out = io.BytesIO()
    img.convert("RGB").save(out, "JPEG", quality=90, progressive=True, optimize=True,
                            exif=exif.tobytes())
    return out.getvalue()


# ---- icon ----

def emblem(size):
    """Rounded square in the sky colours with a white 汉. The square is drawn
    oversized and shrunk for a clean edge; the glyph is drawn at the final size
    so FreeType's hinting keeps it sharp at 16 px."""
    s = 8
    big = size * s
    margin = 0 if size <= 24 else round(big / 32)
    radius = round(big * (0.18 if size <= 24 else 0.22))
    grad = Image.new("RGB", (1, big))
    grad.putdata([lerp((26, 30, 86), (214, 104, 128), (y / (big - 1)) ** 1.2) for y in range(big)])
    grad = grad.resize((big, big), Image.NEAREST)
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle((margin, margin, big - 1 - margin, big - 1 - margin),
                                           radius=radius, fill=255)
    art = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    art.paste(grad, (0, 0), mask)
    if size >= 48:
        # a faint light rim, only where there is room for it to read
        rim = Image.new("L", (big, big), 0)
        w_rim = max(s, big // 64)
        ImageDraw.Draw(rim).rounded_rectangle((margin, margin, big - 1 - margin, big - 1 - margin),
                                              radius=radius, outline=90, width=w_rim)
        art.paste((255, 220, 210, 255), (0, 0), rim)
        art.putalpha(mask)
    img = art.resize((size, size), Image.LANCZOS)

    glyph = "汉"
    px = {16: 13, 24: 20}.get(size, round(size * 0.70))
    f = font(px)
    l, t, r, b = ink_box(glyph, f)
    pos = (round((size - (r - l)) / 2 - l), round((size - (b - t)) / 2 - t))
    if size >= 32:
        # a soft drop shadow lifts the glyph off the gradient
        sh = Image.new("L", (size, size), 0)
        off = max(1, size // 64)
        ImageDraw.Draw(sh).text((pos[0] + off, pos[1] + off * 2), glyph, font=f, fill=140)
        sh = sh.filter(ImageFilter.GaussianBlur(max(1, size / 48)))
        img.paste((20, 12, 44, 255), (0, 0), sh)
        img.putalpha(art.resize((size, size), Image.LANCZOS).getchannel("A"))
    stroke = 0 if size < 64 else max(1, size // 96)
    d = ImageDraw.Draw(img)
    if size == 16:
        d.fontmode = "1"  # grey half-pixel strokes wash out at this size; hard pixels read better
    d.text(pos, glyph, font=f, fill=(255, 248, 240, 255), stroke_width=stroke,
           stroke_fill=(255, 248, 240, 255))
    return img


def and_mask(img):
    """1 bpp, set where the pixel is see-through; rows padded to 4 bytes, bottom-up."""
    w, h = img.size
    alpha = img.getchannel("A").load()
    stride = (w + 31) // 32 * 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if alpha[x, y] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def quantise(img, ncolours):
    """Palette for the opaque pixels plus black as the last entry, which the
    see-through pixels use: with the AND mask set, a black XOR pixel leaves
    the screen untouched."""
    w, h = img.size
    px = list(img.getdata())
    opaque = [p[:3] for p in px if p[3] >= 128]
    strip = Image.new("RGB", (len(opaque), 1))
    strip.putdata(opaque)
    q = strip.quantize(colors=ncolours - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[: 3 * (ncolours - 1)]
    pal = [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
    pal += [(0, 0, 0)] * (ncolours - len(pal))
    cache = {}

    def nearest(c):
        if c not in cache:
            cache[c] = min(range(ncolours - 1),
                           key=lambda i: sum((a - b) ** 2 for a, b in zip(c, pal[i])))
        return cache[c]

    idx = [nearest(p[:3]) if p[3] >= 128 else ncolours - 1 for p in px]
    return pal, idx


def bmp_entry(img, bpp):
    w, h = img.size
    if bpp == 32:
        palette = b""
        px = img.load()
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = px[x, y]
                xor += bytes((b, g, r, a))
    else:
        pal, idx = quantise(img, 1 << bpp)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
        stride = (w * bpp + 31) // 32 * 4
        xor = bytearray()
        per_byte = 8 // bpp
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                shift = 8 - bpp * (x % per_byte + 1)
                row[x // per_byte] |= idx[y * w + x] << shift
            xor += row
    mask = and_mask(img)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette + bytes(xor) + mask


def png_entry(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


ICON_LAYOUT = (
    [(256, 32, "png")]
    + [(s, bpp, "bmp") for s in (16, 32, 48) for bpp in (4, 8)]
    + [(s, 32, "bmp") for s in (16, 24, 32, 48, 64, 72, 96, 128)]
)


def ico_bytes():
    cache = {}
    blobs, entries = [], []
    for size, bpp, kind in ICON_LAYOUT:
        if size not in cache:
            cache[size] = emblem(size)
        img = cache[size]
        blobs.append(png_entry(img) if kind == "png" else bmp_entry(img, bpp))
        entries.append((size, bpp))
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    for (size, bpp), blob in zip(entries, blobs):
        dim = 0 if size >= 256 else size
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", dim, dim, colours, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def write(name, data, note):
    path = os.path.join(ASSETS, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"wrote assets/{name}: {len(data)} bytes, {note}")


def main():
    os.makedirs(ASSETS, exist_ok=True)
    write("start_background.jpg", jpeg_bytes(make_background(), "Tovela Chinese patch: start screen"),
          "1180x720 progressive JPEG")
    write("dialog_banner.jpg", jpeg_bytes(make_banner(), "Tovela Chinese patch: dialog banner"),
          "1017x509 progressive JPEG")
    write("window_icon.ico", ico_bytes(), f"{len(ICON_LAYOUT)} images")


if __name__ == "__main__":
    main()
