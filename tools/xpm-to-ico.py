#!/usr/bin/env python3
"""Writes a Windows icon file from XPM images, one image per file, so that
ZEB.exe carries the same icons as the Linux program.

    tools/xpm-to-ico.py app/icons/zeb16.xpm app/icons/zeb32.xpm app/windows/zeb.ico

Only what our XPM files use: one character per pixel, colours "None" or
#RRGGBB. Each image is stored as a 32-bit BMP with an AND mask."""
import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as f:
        rows = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = (int(v) for v in rows[0].split()[:4])
    if cpp != 1:
        sys.exit(f"{path}: {cpp} characters per pixel; only 1 is supported")
    colours = {}
    for line in rows[1:1 + ncolors]:
        key, spec = line[0], line[1:].split()
        value = spec[spec.index("c") + 1]
        if value.lower() == "none":
            colours[key] = None
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            colours[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        else:
            sys.exit(f"{path}: colour {value!r} is not supported")
    pixels = rows[1 + ncolors:1 + ncolors + height]
    if len(pixels) != height or any(len(r) != width for r in pixels):
        sys.exit(f"{path}: the image rows do not match {width}x{height}")
    return width, height, [[colours[c] for c in r] for r in pixels]


def bmp(width, height, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pixels):
        for p in row:
            colour += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
    stride = (width + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + mask


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    images = [read_xpm(p) for p in sys.argv[1:-1]]
    blobs = [bmp(*i) for i in images]
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for (w, h, _), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(sys.argv[-1], "wb") as f:
        f.write(out + b"".join(blobs))


if __name__ == "__main__":
    main()
