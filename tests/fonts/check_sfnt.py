# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a TrueType file with fontTools and says what it found.

    check_sfnt.py FONT.ttf

Prints the facts the font tests compare (glyph count, units per em, names,
the cmap's subtables), then a "problem: ..." line for each
fault: a warning fontTools logs while it decompiles every table and writes
the whole font as TTX, a table checksum it rejects, a directory out of
order or out of line, head.checkSumAdjustment, a cmap subtable that maps
a code otherwise than the one fontTools prefers, and any value that fontTools
recalculates (bounding boxes, maxp, hhea's extents, OS/2's average width
and character range, hmtx's metric count) differing from the file's.
Exits 1 when there is a problem.
"""

import io
import logging
import struct
import sys

from fontTools.ttLib import TTFont


class Collected(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(f"{record.name}: {record.getMessage()}")


def directory_problems(data):
    problems = []
    _, count, search_range, entry_selector, range_shift = struct.unpack(">IHHHH", data[:12])
    power = 1 << (count.bit_length() - 1)
    if (search_range, entry_selector, range_shift) != (16 * power, power.bit_length() - 1, 16 * count - 16 * power):
        problems.append(f"directory search fields {search_range} {entry_selector} {range_shift}")
    entries = [struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i]) for i in range(count)]
    tags = [e[0] for e in entries]
    if tags != sorted(tags):
        problems.append(f"tables not sorted by tag: {tags}")
    end = 12 + 16 * count
    for tag, _, offset, length in sorted(entries, key=lambda e: e[2]):
        if offset % 4:
            problems.append(f"table {tag} at {offset}, not 4-byte aligned")
        if offset < end:
            problems.append(f"table {tag} overlaps what comes before it")
        padded = (offset + length + 3) // 4 * 4
        if any(data[offset + length:padded]):
            problems.append(f"table {tag} padded with non-zero bytes")
        end = padded
    if end != len(data):
        problems.append(f"the file is {len(data)} bytes, its tables end at {end}")
    padded = data + b"\0" * (-len(data) % 4)
    total = sum(struct.unpack(f">{len(padded) // 4}I", padded)) & 0xFFFFFFFF
    if total != 0xB1B0AFBA:
        problems.append(f"whole-file checksum {total:#010x}: head.checkSumAdjustment is wrong")
    return problems


def recalculated_problems(path, font):
    """The values fontTools computes afresh, against the file's."""
    problems = []
    fresh = TTFont(path, recalcBBoxes=False, recalcTimestamp=False)

    def same(what, ours, theirs):
        if ours != theirs:
            problems.append(f"{what}: the file says {ours}, fontTools computes {theirs}")

    glyf = fresh["glyf"]
    for name in fresh.getGlyphOrder():
        g = glyf[name]
        if g.numberOfContours == 0:
            continue
        written = (g.xMin, g.yMin, g.xMax, g.yMax)
        g.recalcBounds(glyf)
        same(f"bounds of {name}", written, (g.xMin, g.yMin, g.xMax, g.yMax))
    fields = {
        "head": ["xMin", "yMin", "xMax", "yMax", "flags"],
        "maxp": ["numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours"],
        "hhea": ["advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent"],
        "OS/2": ["xAvgCharWidth", "usFirstCharIndex", "usLastCharIndex"],
    }
    fresh["maxp"].recalc(fresh)
    fresh["hhea"].recalc(fresh)
    fresh["OS/2"].recalcAvgCharWidth(fresh)
    fresh["OS/2"].updateFirstAndLastCharIndex(fresh)
    for tag, names in fields.items():
        for field in names:
            same(f"{tag}.{field}", getattr(font[tag], field), getattr(fresh[tag], field))
    # Written out by fontTools and read again: hmtx's compiler counts the
    # long metrics itself.
    out = io.BytesIO()
    fresh.save(out)
    out.seek(0)
    again = TTFont(out)
    same("hhea.numberOfHMetrics", font["hhea"].numberOfHMetrics, again["hhea"].numberOfHMetrics)
    same("glyph order", font.getGlyphOrder(), again.getGlyphOrder())
    return problems


def main(path):
    collected = Collected()
    logging.getLogger().addHandler(collected)
    logging.getLogger().setLevel(logging.WARNING)
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    problems += directory_problems(data)

    try:
        font = TTFont(path, checkChecksums=2, recalcBBoxes=False, recalcTimestamp=False, lazy=False)
        for tag in font.keys():
            font[tag]
        glyf = font["glyf"]
        for name in font.getGlyphOrder():
            glyf[name].getCoordinates(glyf)
        font.saveXML(io.StringIO())  # the ttx dump of every table
    except Exception as e:  # a checksum fontTools rejects raises
        print(f"problem: fontTools cannot read it: {type(e).__name__}: {e}")
        return 1

    names = font["name"]
    print(f"glyphs {len(font.getGlyphOrder())}")
    print(f"unitsPerEm {font['head'].unitsPerEm}")
    print(f"family {names.getDebugName(1)}")
    print(f"subfamily {names.getDebugName(2)}")
    print(f"full {names.getDebugName(4)}")
    print(f"postscript {names.getDebugName(6)}")
    print(f"loca {'long' if font['head'].indexToLocFormat else 'short'}")
    best = font.getBestCmap()
    for table in font["cmap"].tables:
        print(f"subtable {table.platformID} {table.platEncID} format {table.format} codes {len(table.cmap)}")
        for code, glyph in table.cmap.items():
            if best.get(code) != glyph:
                problems.append(f"subtable {table.platformID} {table.platEncID} maps {code:#x} to {glyph}, "
                                f"the best cmap to {best.get(code)}")
    for record in names.names:
        if record.platformID == 1 and record.toUnicode() != names.getDebugName(record.nameID):
            problems.append(f"Macintosh name {record.nameID} differs from the Windows one")

    problems += recalculated_problems(path, font)
    problems += collected.messages
    for problem in problems:
        print(f"problem: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
