#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a movie holding a 12 x 7 picture of a heart (a PNG made by
ImageMagick's convert in a DefineBitsJPEG2 tag, character 7): what the
zoom screenshot shows.   heart-movie.py OUT.swf"""
import os
import struct
import subprocess
import sys
import tempfile

ROWS = ["..XX....XX..", ".XXXX..XXXX.", "XXLXXXXXXXXX", "XXXXXXXXXXXX", ".XXXXXXXXXX.", "...XXXXXX...",
        ".....XX....."]


def points(mark):
    return " ".join(f"point {x},{y}" for y, row in enumerate(ROWS) for x, c in enumerate(row) if c == mark)


def tag(code, body):
    if len(body) >= 63:
        return struct.pack("<HI", code << 6 | 63, len(body)) + body
    return struct.pack("<H", code << 6 | len(body)) + body


def rect(values, nbits=15):
    bits = format(nbits, "05b") + "".join(format(v, f"0{nbits}b") for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        png_path = os.path.join(tmp, "heart.png")
        subprocess.run(["convert", "-size", "12x7", "xc:white", "-fill", "#d62839", "-draw", points("X"), "-fill",
                        "#fde3e6", "-draw", points("L"), "PNG24:" + png_path], check=True)
        with open(png_path, "rb") as f:
            png = f.read()
    body = rect((0, 4800, 0, 2000)) + struct.pack("<HH", 12 * 256, 1)
    body += tag(9, bytes([255, 255, 255])) + tag(21, struct.pack("<H", 7) + png) + tag(1, b"") + tag(0, b"")
    with open(sys.argv[1], "wb") as f:
        f.write(b"FWS" + bytes([8]) + struct.pack("<I", 8 + len(body)) + body)


if __name__ == "__main__":
    main()
