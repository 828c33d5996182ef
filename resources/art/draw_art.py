#!/usr/bin/env python3
"""The program's own artwork: the icon, the two star icons of the information
dialogs' list view and the pictures of the embedded image archive (two marker
stars, the dialog backgrounds and the three-state button strips), drawn with
ImageMagick and packed into a pack file.

    draw_art.py --out DIR            writes DIR/lm.ico, DIR/star_g.ico,
                                     DIR/star_g_s.ico and DIR/lm_images.dat
    draw_art.py --sheet PNG --dat F  renders every picture of the archive F
                                     onto one contact sheet PNG

Everything is drawn here from shapes, gradients and the IPA Gothic font; the
pictures are written as BMP files by this script and stored in the archive as
zlib chunks.
"""
import argparse
import concurrent.futures
import math
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# ---------------------------------------------------------------- palette

BACK_TOP = "#fafcff"
BACK_BOTTOM = "#d9e3ef"
BACK_EDGE = "#a7b9ce"
ACCENT_LEFT = "#3b74bd"
ACCENT_RIGHT = "#63c0de"

# Button frames: (gradient top, gradient bottom, border, text, text offset)
BUTTON_NORMAL = ("#ffffff", "#e1e8f1", "#8c9fb8", "#1d2b3b", 0)
BUTTON_FOCUSED = ("#f4faff", "#cde2f8", "#2f74c8", "#0d3a73", 0)
BUTTON_PRESSED = ("#b3c9e3", "#d8e4f1", "#275f9f", "#082a52", 1)
# Corners of a button show the dialog background near its bottom.
BUTTON_CORNER = "#dde6f1"

FRAME_COUNT = 3


def find_font():
    for name in ("IPAPGothic", "IPAGothic"):
        try:
            path = subprocess.run(["fc-match", "-f", "%{file}", name], check=True,
                                  capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if path and os.path.exists(path) and "ipa" in os.path.basename(path).lower():
            return path
    for path in ("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                 "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"):
        if os.path.exists(path):
            return path
    sys.exit("draw_art: the IPA Gothic font is missing (Debian package fonts-ipafont-gothic)")


# ---------------------------------------------------------------- ImageMagick


def magick(width, height, args):
    """Runs convert and returns the picture as width x height RGBA bytes."""
    command = ["convert", *args, "-depth", "8", "RGBA:-"]
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        sys.exit("draw_art: convert failed: %s\n%s" % (" ".join(command),
                                                       result.stderr.decode(errors="replace")))
    if len(result.stdout) != width * height * 4:
        sys.exit("draw_art: convert made %d bytes, expected %dx%d RGBA" %
                 (len(result.stdout), width, height))
    return result.stdout


def rounded_mask(width, height, radius, inset=0.5):
    return ["(", "-size", "%dx%d" % (width, height), "xc:black", "-fill", "white",
            "-draw", "roundrectangle %g,%g %g,%g %g,%g" % (inset, inset, width - 1 - inset,
                                                           height - 1 - inset, radius, radius),
            ")"]


def draw_background(width, height, emblem=False):
    glow = int(max(width, height) * 1.1)
    args = [
        "-size", "%dx%d" % (width, height), "gradient:%s-%s" % (BACK_TOP, BACK_BOTTOM),
        # A soft light falling in from the upper right.
        "(", "-size", "%dx%d" % (glow, glow),
        "radial-gradient:rgba(255,255,255,0.85)-rgba(255,255,255,0)", ")",
        "-geometry", "%+d%+d" % (width - glow * 2 // 3, -glow // 2), "-composite",
        # A faint wave across the lower part.
        "-fill", "rgba(70,120,180,0.05)", "-stroke", "none",
        "-draw", "path 'M 0,%d C %d,%d %d,%d %d,%d L %d,%d L 0,%d Z'" % (
            height * 0.72, width * 0.35, height * 0.58, width * 0.65, height * 0.92,
            width, height * 0.76, width, height, height),
        "-fill", "rgba(70,120,180,0.04)",
        "-draw", "path 'M 0,%d C %d,%d %d,%d %d,%d L %d,%d L 0,%d Z'" % (
            height * 0.84, width * 0.4, height * 0.96, width * 0.7, height * 0.74,
            width, height * 0.86, width, height, height),
        # The accent line along the top and a thin frame.
        "(", "-size", "%dx3" % width, "-define", "gradient:direction=east",
        "gradient:%s-%s" % (ACCENT_LEFT, ACCENT_RIGHT), ")",
        "-geometry", "+0+0", "-composite",
        "-fill", "none", "-stroke", BACK_EDGE, "-strokewidth", "1",
        "-draw", "rectangle 0.5,0.5 %g,%g" % (width - 1.5 + 1, height - 1.5 + 1),
    ]
    if emblem:
        size = int(height * 0.62)
        args += ["(", *emblem_args(size), "-channel", "A", "-evaluate", "multiply", "0.22",
                 "+channel", ")",
                 "-geometry", "%+d%+d" % (width - size - height // 8, (height - size) // 2 + 4),
                 "-compose", "over", "-composite"]
    return magick(width, height, args)


def button_frame_args(width, height, caption, style, font):
    top, bottom, border, text, shift = style
    radius = 4 if width > 30 else 3
    args = [
        "-size", "%dx%d" % (width, height), "xc:%s" % BUTTON_CORNER,
        "(", "-size", "%dx%d" % (width, height), "gradient:%s-%s" % (top, bottom), ")",
        *rounded_mask(width, height, radius),
        "-composite",
    ]
    if style is BUTTON_PRESSED:
        # A shade along the inner top edge: the face sits lower than the frame.
        args += ["-fill", "none", "-stroke", "rgba(20,50,90,0.22)", "-strokewidth", "1",
                 "-draw", "line %g,1.5 %g,1.5" % (radius, width - 1 - radius)]
    else:
        # A light along the inner top edge: the face stands out.
        args += ["-fill", "none", "-stroke", "rgba(255,255,255,0.9)", "-strokewidth", "1",
                 "-draw", "line %g,1.5 %g,1.5" % (radius, width - 1 - radius)]
    args += ["-fill", "none", "-stroke", border, "-strokewidth", "1",
             "-draw", "roundrectangle 0.5,0.5 %g,%g %d,%d" % (width - 1.5, height - 1.5,
                                                              radius, radius)]
    if style is BUTTON_FOCUSED:
        # A second, softer ring inside the border marks the keyboard focus.
        args += ["-stroke", "rgba(47,116,200,0.45)",
                 "-draw", "roundrectangle 1.5,1.5 %g,%g %d,%d" % (width - 2.5, height - 2.5,
                                                                  radius - 1, radius - 1)]
    point = 12 if len(caption) > 1 or caption.isascii() else 13
    # Dots sit on the baseline; lift them to the middle of the face.
    lift = 3 if caption == "..." else 0
    args += ["-stroke", "none", "-fill", text, "-font", font, "-pointsize", str(point),
             "-gravity", "center", "-annotate", "%+d%+d" % (shift, shift - lift), caption]
    return args


def draw_button_strip(width, caption, font):
    """Frames normal, focused and pressed, stacked from the top."""
    frame_height = 63 // FRAME_COUNT
    args = ["-respect-parentheses"]
    for style in (BUTTON_NORMAL, BUTTON_FOCUSED, BUTTON_PRESSED):
        args += ["(", *button_frame_args(width, frame_height, caption, style, font), ")"]
    return magick(width, frame_height * FRAME_COUNT, args + ["-append"])


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append("%.2f,%.2f" % (cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return " ".join(points)


def draw_star(filled):
    big = 64
    outline = star_points(32, 34, 30, 12.5)
    if filled:
        args = [
            "-size", "%dx%d" % (big, big), "xc:none",
            "-fill", "#ffc531", "-stroke", "#b77a00", "-strokewidth", "3.5",
            "-draw", "polygon " + outline,
            # Lighter upper facets.
            "-stroke", "none", "-fill", "rgba(255,248,200,0.75)",
            "-draw", "polygon " + star_points(32, 31, 18, 7.5),
        ]
    else:
        args = [
            "-size", "%dx%d" % (big, big), "xc:none",
            "-fill", "#dfe5ee", "-stroke", "#6f7e93", "-strokewidth", "3.5",
            "-draw", "polygon " + outline,
            "-stroke", "none", "-fill", "rgba(255,255,255,0.8)",
            "-draw", "polygon " + star_points(32, 31, 18, 7.5),
        ]
    args += ["-filter", "Triangle", "-resize", "16x16"]
    return magick(16, 16, args)


# ---------------------------------------------------------------- the icon


def emblem_args(size):
    """Draws the program's emblem at size x size: a blue tile holding a photo."""
    k = size / 256.0

    def p(*values):
        return ",".join("%.2f" % (v * k) for v in values)

    def pts(*pairs):
        return " ".join(p(x, y) for x, y in pairs)

    radius = 46 * k
    return [
        "-size", "%dx%d" % (size, size), "xc:none",
        # Tile: a diagonal blue gradient with a shine across its upper part,
        # cut to a rounded square.
        "(", "-size", "%dx%d" % (size, size), "-define", "gradient:angle=135",
        "gradient:#2a63b8-#36b4d9",
        "-fill", "rgba(255,255,255,0.16)", "-stroke", "none",
        "-draw", "path 'M %s L %s L %s C %s %s %s Z'" % (
            p(0, 0), p(256, 0), p(256, 84), p(170, 118), p(90, 150), p(0, 140)),
        "(", "-size", "%dx%d" % (size, size), "xc:black", "-fill", "white",
        "-draw", "roundrectangle %s %s %.2f,%.2f" % (p(8, 8), p(247, 247), radius, radius), ")",
        "-alpha", "off", "-compose", "copy_opacity", "-composite", ")",
        "-compose", "over", "-composite",
        # Photo card with a shadow.
        "-fill", "rgba(0,30,70,0.28)",
        "-draw", "roundrectangle %s %s %.2f,%.2f" % (p(50, 70), p(214, 202), 12 * k, 12 * k),
        "-fill", "white",
        "-draw", "roundrectangle %s %s %.2f,%.2f" % (p(42, 60), p(206, 192), 12 * k, 12 * k),
        # Sky, sun and two hills inside the card.
        "-fill", "#bfe4fa",
        "-draw", "rectangle %s %s" % (p(56, 74), p(192, 178)),
        "-fill", "#ffc531",
        "-draw", "circle %s %s" % (p(160, 104), p(160, 120)),
        "-fill", "#3e9c5c",
        "-draw", "polygon " + pts((56, 178), (56, 150), (98, 112), (150, 178)),
        "-fill", "#2d7c49",
        "-draw", "polygon " + pts((110, 178), (150, 132), (192, 162), (192, 178)),
    ]


def write_icon(path, workdir):
    pictures = []
    for size in (16, 24, 32, 48, 64, 256):
        png = os.path.join(workdir, "icon%d.png" % size)
        subprocess.run(["convert", *emblem_args(size), png], check=True)
        pictures.append(png)
    subprocess.run(["convert", *pictures, path], check=True)


# The list view's star icons, in the marker stars' two styles: the gold one
# marks the heading rows, the pale one fills the list's first slot.
STAR_ICONS = (("star_g.ico", True), ("star_g_s.ico", False))


def write_star_icon(path, filled, workdir):
    raw = os.path.join(workdir, os.path.basename(path) + ".rgba")
    with open(raw, "wb") as f:
        f.write(draw_star(filled))
    subprocess.run(["convert", "-size", "16x16", "-depth", "8", "rgba:" + raw, path], check=True)


# ---------------------------------------------------------------- BMP and pack files


def bmp_file(width, height, bits, rgba):
    """A bottom-up BI_RGB bitmap of 24 or 32 bits per pixel from RGBA bytes."""
    stride = ((width * bits + 31) // 32) * 4
    step = bits // 8
    bgr = bytearray(width * height * step)
    bgr[0::step] = rgba[2::4]
    bgr[1::step] = rgba[1::4]
    bgr[2::step] = rgba[0::4]
    if bits == 32:
        bgr[3::4] = rgba[3::4]
    padding = b"\0" * (stride - width * step)
    row = width * step
    rows = [bytes(bgr[y * row:(y + 1) * row]) + padding for y in range(height - 1, -1, -1)]
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


CHUNK_STORED = 0
CHUNK_ZLIB = 2
PACK_ALIGNMENT = 2048


def zlib_chunk(data, level):
    """A compressed chunk: 16-byte header, then a zlib stream or the bytes stored."""
    stream = zlib.compress(data, min(level, 8))
    if 16 + len(stream) < len(data):
        return struct.pack("<4sIII", b"KIB\0", CHUNK_ZLIB, len(data), 0) + stream
    return struct.pack("<4sIII", b"KIB\0", CHUNK_STORED, len(data), 0) + data


def pack_file(entries, stamp):
    """A pack file with the header block and the table: entries are (data, alignment, level)."""
    out = bytearray(PACK_ALIGNMENT)
    table = bytearray()
    for data, alignment, level in entries:
        chunk = zlib_chunk(data, level)
        out += b"\0" * (-len(out) % alignment)
        table += struct.pack("<IIiI", len(out), len(chunk), level, 0)
        out += chunk
    table_offset = len(out) + (-len(out) % PACK_ALIGNMENT)
    out += b"\0" * (table_offset - len(out))
    # The header time is a SYSTEMTIME: Sunday is day 0 there, Monday 0 in Python.
    system_time = struct.pack("<8H", stamp.tm_year, stamp.tm_mon, (stamp.tm_wday + 1) % 7,
                              stamp.tm_mday, stamp.tm_hour, stamp.tm_min, stamp.tm_sec, 0)
    out[0:32] = struct.pack("<4sIII", b"KIB\0", 0, table_offset, len(entries)) + system_time
    return bytes(out + table)


# ---------------------------------------------------------------- the archive contents

OK = "OK"
CANCEL = "キャンセル"


def entry_list():
    """(kind, width, height, caption) per archive entry, in archive order."""
    def back(w, h):
        return ("back", w, h, None)

    def button(w, caption):
        return ("button", w, 63, caption)

    def ok_cancel():
        return [button(88, OK), button(88, CANCEL)]

    dots = button(25, "...")
    entries = [("star", 16, 16, "filled"), ("star", 16, 16, "empty")]
    entries += [back(480, 320), button(88, "開く"), button(88, "保存")]      # archive browser
    entries += [back(361, 200)] + ok_cancel()                                # new picture
    entries += [back(439, 360)] + ok_cancel()                                # image format
    entries += [back(361, 120)] + ok_cancel()                                # rename
    entries += [back(420, 372)]                                              # file information
    entries += [back(450, 480)]                                              # camera information
    entries += [back(721, 560)] + ok_cancel() + [                            # batch
        button(44, "開く"), button(44, "保存"), dots, button(25, "←"), button(25, "→")]
    entries += [back(361, 309)] + ok_cancel()                                # resize
    entries += [back(361, 309)] + ok_cancel()                                # canvas size
    entries += [back(361, 155)] + ok_cancel()                                # crop
    entries += [back(361, 309)] + ok_cancel() + [dots]                       # trim
    entries += [back(257, 144)] + ok_cancel()                                # angle
    entries += [back(361, 309)] + ok_cancel() + [dots]                       # join
    entries += [back(361, 309)] + ok_cancel()                                # split
    entries += [back(361, 309)] + ok_cancel()                                # lossless rotation
    entries += [back(361, 257)] + ok_cancel()                                # effect parameters
    entries += [back(257, 144)] + ok_cancel()                                # zoom ratio
    entries += [back(401, 161)]                                              # transfer progress
    entries += [back(439, 269)] + ok_cancel()                                # connected hardware
    entries += [back(439, 395)] + ok_cancel()                                # key assignment
    entries += [back(758, 338)] + ok_cancel() + [dots]                       # preferences
    entries += [back(401, 225)]                                              # plug-ins
    entries += [("about", 320, 161, None)]                                   # about
    entries += [button(25, "↑"), button(25, "↓")]                            # batch: move up, down
    assert len(entries) == 71
    return entries


# The small button strips of the last dialogs sit closer together.
SMALL_ALIGNMENT = {58: 32, 59: 32, 61: 32, 62: 32, 64: 32, 65: 32, 66: 32, 69: 32, 70: 32}
ARCHIVE_LEVEL = 6


def draw_entry(entry, font):
    kind, width, height, caption = entry
    if kind == "star":
        return bmp_file(width, height, 32, draw_star(caption == "filled"))
    if kind == "button":
        return bmp_file(width, height, 24, draw_button_strip(width, caption, font))
    return bmp_file(width, height, 24, draw_background(width, height, emblem=(kind == "about")))


def build(out_dir):
    font = find_font()
    os.makedirs(out_dir, exist_ok=True)
    entries = entry_list()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        pictures = list(pool.map(lambda e: draw_entry(e, font), entries))
    stamp = time.localtime(os.path.getmtime(os.path.abspath(__file__)))
    archive = pack_file([(picture, SMALL_ALIGNMENT.get(i, PACK_ALIGNMENT), ARCHIVE_LEVEL)
                         for i, picture in enumerate(pictures)], stamp)
    write_atomically(os.path.join(out_dir, "lm_images.dat"), archive)
    with tempfile.TemporaryDirectory() as work:
        icon = os.path.join(work, "lm.ico")
        write_icon(icon, work)
        icons = [("lm.ico", icon)]
        for name, filled in STAR_ICONS:
            write_star_icon(os.path.join(work, name), filled, work)
            icons.append((name, os.path.join(work, name)))
        for name, made in icons:
            with open(made, "rb") as f:
                write_atomically(os.path.join(out_dir, name), f.read())


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


# ---------------------------------------------------------------- contact sheet


def read_archive(path):
    """The decoded entries of a pack file, each as BMP bytes."""
    with open(path, "rb") as f:
        data = f.read()
    _, _, table_offset, count = struct.unpack_from("<4sIII", data, 0)
    pictures = []
    for i in range(count):
        offset, size, _, _ = struct.unpack_from("<IIiI", data, table_offset + 16 * i)
        chunk = data[offset:offset + size]
        _, method, raw_size, _ = struct.unpack_from("<4sIII", chunk, 0)
        raw = zlib.decompressobj().decompress(chunk[16:]) if method & 2 else chunk[16:16 + raw_size]
        pictures.append(raw)
    return pictures


def bmp_to_rgba(bmp):
    width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
    offset = struct.unpack_from("<I", bmp, 10)[0]
    stride = ((width * bits + 31) // 32) * 4
    step = bits // 8
    out = bytearray(width * height * 4)
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        line = bmp[start:start + width * step]
        base = y * width * 4
        out[base + 0:base + width * 4:4] = line[2::step]
        out[base + 1:base + width * 4:4] = line[1::step]
        out[base + 2:base + width * 4:4] = line[0::step]
        out[base + 3:base + width * 4:4] = line[3::step] if bits == 32 else b"\xff" * width
    return width, height, bits, bytes(out)


def contact_sheet(dat, png):
    pictures = read_archive(dat)
    with tempfile.TemporaryDirectory() as work:
        tiles = []
        for i, bmp in enumerate(pictures):
            width, height, bits, rgba = bmp_to_rgba(bmp)
            raw = os.path.join(work, "%02d.rgba" % i)
            with open(raw, "wb") as f:
                f.write(rgba)
            tile = os.path.join(work, "%02d.png" % i)
            # Small pictures are enlarged to be seen, large ones fitted to the cell.
            if width <= 16:
                scale = ["-filter", "point", "-resize", "600%"]
            elif height == 63:
                scale = ["-filter", "point", "-resize", "200%"]
            else:
                scale = ["-resize", "260x200>"]
            subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                            "rgba:" + raw, *scale, "-background", "#8a94a3", "-flatten",
                            "-set", "label", "%d: %dx%d %d-bit" % (i, width, height, bits),
                            tile], check=True)
            tiles.append(tile)
        subprocess.run(["montage", *tiles, "-tile", "8x", "-geometry", "+6+6",
                        "-background", "#f0f0f0", "-font", find_font(), "-pointsize", "11",
                        png], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="folder for the icons and lm_images.dat")
    parser.add_argument("--sheet", help="contact sheet PNG to render from --dat")
    parser.add_argument("--dat", help="archive for --sheet")
    args = parser.parse_args()
    if args.sheet:
        if not args.dat:
            parser.error("--sheet needs --dat")
        contact_sheet(args.dat, args.sheet)
    elif args.out:
        build(args.out)
    else:
        parser.error("give --out or --sheet")


if __name__ == "__main__":
    main()
