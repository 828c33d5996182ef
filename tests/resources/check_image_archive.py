#!/usr/bin/env python3
"""Reads the embedded image archive made by the build with a parser of its own
and checks what the dialogs and the marker list rely on: the pack layout, one
zlib chunk per entry, and a BMP picture of the right size, depth and kind in
each of the 71 entries.

    check_image_archive.py lm_images.dat
"""
import struct
import sys
import zlib

# (width, height, bits) per entry, in archive order.
STAR = (16, 16, 32)
WIDE = (88, 63, 24)
HALF = (44, 63, 24)
NARROW = (25, 63, 24)


def expected_pictures():
    def back(w, h):
        return (w, h, 24)

    return [STAR, STAR,
            back(480, 320), WIDE, WIDE,
            back(361, 200), WIDE, WIDE,
            back(439, 360), WIDE, WIDE,
            back(361, 120), WIDE, WIDE,
            back(420, 372),
            back(450, 480),
            back(721, 560), WIDE, WIDE, HALF, HALF, NARROW, NARROW, NARROW,
            back(361, 309), WIDE, WIDE,
            back(361, 309), WIDE, WIDE,
            back(361, 155), WIDE, WIDE,
            back(361, 309), WIDE, WIDE, NARROW,
            back(257, 144), WIDE, WIDE,
            back(361, 309), WIDE, WIDE, NARROW,
            back(361, 309), WIDE, WIDE,
            back(361, 309), WIDE, WIDE,
            back(361, 257), WIDE, WIDE,
            back(257, 144), WIDE, WIDE,
            back(401, 161),
            back(439, 269), WIDE, WIDE,
            back(439, 395), WIDE, WIDE,
            back(758, 338), WIDE, WIDE, NARROW,
            back(401, 225),
            back(320, 161),
            NARROW, NARROW]


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def rows_of(bmp, width, height, bits):
    """Rows top-down, each as bytes of B, G, R(, A) per pixel."""
    stride = ((width * bits + 31) // 32) * 4
    offset = struct.unpack_from("<I", bmp, 10)[0]
    step = bits // 8
    return [bmp[offset + (height - 1 - y) * stride:][:width * step] for y in range(height)]


def difference(a, b):
    """Mean absolute difference of two equal byte strings."""
    return sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1)


def check_picture(index, bmp, width, height, bits):
    name = "entry %d" % index
    if not check(len(bmp) >= 54 and bmp[:2] == b"BM", "%s: no BMP file header" % name):
        return
    file_size, _, _, pixel_offset = struct.unpack_from("<IHHI", bmp, 2)
    info_size, w, h, planes, depth, compression = struct.unpack_from("<IiiHHI", bmp, 14)
    check(file_size == len(bmp), "%s: file size field %d, data %d" % (name, file_size, len(bmp)))
    check(info_size == 40 and pixel_offset == 54,
          "%s: info header %d, pixels at %d" % (name, info_size, pixel_offset))
    if not check((w, h, depth) == (width, height, bits),
                 "%s: %dx%d %d-bit, expected %dx%d %d-bit" % (name, w, h, depth, width, height,
                                                              bits)):
        return
    check(planes == 1 and compression == 0, "%s: planes %d, compression %d" % (name, planes,
                                                                              compression))
    stride = ((width * bits + 31) // 32) * 4
    if not check(len(bmp) == 54 + stride * height,
                 "%s: %d bytes for %d rows of %d" % (name, len(bmp), height, stride)):
        return
    rows = rows_of(bmp, width, height, bits)

    if bits == 32:
        # A marker star: transparent around the star, opaque inside, soft edges.
        alphas = set(b"".join(row[3::4] for row in rows))
        check(0 in alphas and 255 in alphas and len(alphas) > 4,
              "%s: the star has no transparent surround, solid centre and soft edge" % name)
        corner, centre = rows[0][3], rows[height // 2][(width // 2) * 4 + 3]
        check(corner == 0 and centre == 255, "%s: corner alpha %d, centre alpha %d" %
              (name, corner, centre))
    elif height == 63 and width in (88, 44, 25):
        # A button strip: three frames of 21 rows, each with a caption in it,
        # and the three states told apart at a glance.
        frames = [b"".join(rows[f * 21:(f + 1) * 21]) for f in range(3)]
        for f in range(3):
            # Caption pixels are dark; the face and its border are not.
            inner = [row[6:-6] for row in rows[f * 21 + 2:f * 21 + 19]]
            dark = sum(1 for row in inner for x in range(0, len(row), 3)
                       if (row[x] * 28 + row[x + 1] * 151 + row[x + 2] * 77) >> 8 < 110)
            check(dark >= 3, "%s: frame %d has no caption" % (name, f))
        for a, b in ((0, 1), (0, 2), (1, 2)):
            check(difference(frames[a], frames[b]) > 4.0,
                  "%s: frames %d and %d look alike" % (name, a, b))
    else:
        # A dialog background: a gradient, and light enough for black text.
        top, bottom = rows[height // 8], rows[height - 1 - height // 8]
        check(difference(top, bottom) > 3.0, "%s: the background has no gradient" % name)
        middle = rows[height // 2]
        check(sum(middle) / len(middle) > 180, "%s: the background is too dark for text" % name)


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if not check(len(data) >= 2048, "file of %d bytes has no header block" % len(data)):
        return
    magic, zero, table_offset, count = struct.unpack_from("<4sIII", data, 0)
    year, month, _, day, hour, minute, second, _ = struct.unpack_from("<8H", data, 16)
    check(magic == b"KIB\0" and zero == 0, "header magic %r, second word %d" % (magic, zero))
    check(1 <= month <= 12 and 1 <= day <= 31 and hour < 24 and minute < 60 and second < 60
          and year >= 2000, "header time %d-%d-%d %d:%d:%d" % (year, month, day, hour, minute,
                                                              second))
    check(not any(data[32:2048]), "the header block is not zero after the header")
    pictures = expected_pictures()
    if not check(count == len(pictures), "%d entries, expected %d" % (count, len(pictures))):
        return
    check(table_offset % 2048 == 0, "table offset %d is not a multiple of 2048" % table_offset)
    if not check(len(data) == table_offset + 16 * count,
                 "file of %d bytes, table at %d: the table must fill the end" %
                 (len(data), table_offset)):
        return

    end = 2048
    for i in range(count):
        offset, size, level, user = struct.unpack_from("<IIiI", data, table_offset + 16 * i)
        name = "entry %d" % i
        check(level == 6 and user == 0, "%s: compression %d, user value %d" % (name, level, user))
        if not check(offset >= end and offset + size <= table_offset and size >= 16,
                     "%s: bytes %d..%d overlap or leave the data area" %
                     (name, offset, offset + size)):
            continue
        check(offset % 32 == 0 and offset - end < 2048,
              "%s: offset %d is not aligned right after %d" % (name, offset, end))
        check(not any(data[end:offset]), "%s: the padding before it is not zero" % name)
        end = offset + size
        chunk_magic, method, raw_size, reserved = struct.unpack_from("<4sIII", data, offset)
        if not check(chunk_magic == b"KIB\0" and method == 2 and reserved == 0,
                     "%s: chunk header %r method %d reserved %d" % (name, chunk_magic, method,
                                                                   reserved)):
            continue
        inflater = zlib.decompressobj()
        try:
            raw = inflater.decompress(data[offset + 16:offset + size])
        except zlib.error as e:
            check(False, "%s: the zlib stream is damaged: %s" % (name, e))
            continue
        check(inflater.eof, "%s: the zlib stream does not end inside the entry" % name)
        if not check(len(raw) == raw_size, "%s: inflates to %d bytes, header says %d" %
                     (name, len(raw), raw_size)):
            continue
        check_picture(i, raw, *pictures[i])
    check(not any(data[end:table_offset]), "the gap before the table is not zero")

    star_rows = []
    for i in (0, 1):
        offset, size, _, _ = struct.unpack_from("<IIiI", data, table_offset + 16 * i)
        star_rows.append(zlib.decompress(data[offset + 16:offset + size]))
    check(star_rows[0] != star_rows[1], "the two marker stars are the same picture")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
    for failure in failures:
        print("FAIL:", failure)
    print("image archive %s: %s" % (sys.argv[1], "FAILED" if failures else "ok"))
    sys.exit(1 if failures else 0)
