#!/usr/bin/python3
"""Reads every file the writers left in a scratch folder (see
codec_write_test.cpp) with ImageMagick and checks it shows the source picture
as far as each pixel format keeps it.

Usage: check_written.py SCRATCH/written
Runs on the Linux side after the Windows test program; needs /usr/bin/convert.
"""
import subprocess
import sys

CONVERT = "/usr/bin/convert"
W, H = 13, 7

# file: (bits kept of R, G, B or "gray", what ImageMagick must read as alpha)
#   alpha "opaque": 255; "exact": the source's.
# The 16-bit bitmaps with alpha carry their alpha mask behind a 40-byte info
# header, where ImageMagick (like Pillow) takes only three masks: it shows
# them opaque.
CASES = {
    "bmp_0_555.bmp": ((5, 5, 5), "opaque"),
    "bmp_1_1555.bmp": ((5, 5, 5), "opaque"),
    "bmp_2_565.bmp": ((5, 6, 5), "opaque"),
    "bmp_3_444.bmp": ((4, 4, 4), "opaque"),
    "bmp_4_4444.bmp": ((4, 4, 4), "opaque"),
    "bmp_5_24.bmp": ((8, 8, 8), "opaque"),
    "bmp_6_32.bmp": ((8, 8, 8), "exact"),
    "tga_0_gray.tga": ("gray", "opaque"),
    "tga_1_555.tga": ((5, 5, 5), "opaque"),
    "tga_2_24.tga": ((8, 8, 8), "opaque"),
    "tga_3_32.tga": ((8, 8, 8), "exact"),
    "pcx_0_24.pcx": ((8, 8, 8), "opaque"),
    "sgi_0_gray.sgi": ("gray", "opaque"),
    "sgi_1_24.sgi": ((8, 8, 8), "opaque"),
    "sgi_2_32.sgi": ((8, 8, 8), "exact"),
}


def top(value, bits):
    return value >> (8 - bits)


def check(folder, name, rgb_bits, alpha, source):
    got = subprocess.run([CONVERT, "%s/%s" % (folder, name), "-auto-orient", "-depth", "8", "RGBA:-"],
                         capture_output=True, check=True).stdout
    if len(got) != W * H * 4:
        return "ImageMagick read %d bytes" % len(got)
    for i in range(W * H):
        b, g, r, a = source[4 * i:4 * i + 4]
        R, G, B, A = got[4 * i:4 * i + 4]
        where = "pixel (%d, %d): ImageMagick reads %s" % (i % W, i // W, (R, G, B, A))
        if rgb_bits == "gray":
            gray = (151 * r + 77 * g + 28 * b) >> 8
            if (R, G, B) != (gray, gray, gray):
                return "%s, gray %d expected" % (where, gray)
        elif any(top(x, n) != top(y, n) for x, y, n in zip((R, G, B), (r, g, b), rgb_bits)):
            return "%s, source %s" % (where, (r, g, b, a))
        if A != (255 if alpha == "opaque" else a):
            return "%s, source alpha %d" % (where, a)
    return None


def main():
    folder = sys.argv[1]
    with open(folder + "/source.bgra", "rb") as f:
        source = f.read()
    failed = 0
    for name, (rgb_bits, alpha) in sorted(CASES.items()):
        problem = check(folder, name, rgb_bits, alpha, source)
        print("%-16s %s" % (name, problem or "ok"))
        failed += problem is not None
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
