#!/usr/bin/env python3
"""Writes PNG images from XPM images, one for each, so that the Linux
package's icons in the desktop's icon theme are the program's own.

    tools/xpm-to-png.py app/icons/zeb16.xpm app/icons/zeb16.png

Reads XPM as tools/xpm-to-ico.py does; writes 8-bit RGBA, no other chunks,
so that the same images give the same bytes."""
import importlib.util
import os
import struct
import sys
import zlib

spec = importlib.util.spec_from_file_location(
    "xpm_to_ico", os.path.join(os.path.dirname(os.path.abspath(__file__)), "xpm-to-ico.py"))
xpm = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xpm)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for p in row:
            raw += bytes((0, 0, 0, 0)) if p is None else bytes((p[0], p[1], p[2], 255))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as f:
        f.write(png(*xpm.read_xpm(sys.argv[1])))


if __name__ == "__main__":
    main()
