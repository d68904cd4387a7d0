#!/usr/bin/env python3
"""Builds the code page 437 glyph tables font8x8.inc and font8x16.inc.

Sources (see src/pc/fonts/README.md for their licences):
  8 x 16: the console-setup "Fixed16" console font (Uni2-Fixed16.psf.gz),
          with the X11 misc-fixed 8x13 font for the control pictures it lacks;
  8 x 8:  the X11 Schumacher Clean 8x8 font for printable ASCII, the X11
          misc-fixed 5x8 font (centred) for the other symbols;
  both:   the box-drawing, shade and block characters are generated here so
          that lines meet the cell edges; the accented letters of the 8 x 8
          font, the degree sign, the house and a few others are drawn here.

Run:  tools/fonts/convert.py [--preview out.png]   (needs console-setup-linux
and xfonts-base; the generated tables are committed, the build needs neither).
"""

import argparse
import gzip
import os
import struct
import sys
import zlib

CONSOLE_FONTS = "/usr/share/consolefonts"
X11_MISC = "/usr/share/fonts/X11/misc"
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                       "src", "pc", "fonts")

# Unicode of each code page 437 byte; below 32 and 127 are the PC's pictures.
LOW_PICTURES = ("\u0000\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9"
                "\u2642\u2640\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7"
                "\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")


def cp437_unicode(code):
    if code < 32:
        return ord(LOW_PICTURES[code])
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


# ---------------------------------------------------------------- readers

def read_psf1(path):
    """Glyph rows by Unicode code point, from a PSF1 console font."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    if not mode & 2:
        sys.exit(f"{path}: no Unicode table")
    glyphs = [list(data[4 + i * height:4 + (i + 1) * height]) for i in range(count)]
    by_unicode = {}
    pos = 4 + count * height
    for index in range(count):
        while True:
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == 0xFFFF:
                break
            if value != 0xFFFE:
                by_unicode.setdefault(value, glyphs[index])
    return height, by_unicode


def read_pcf(path, cell_height, top_offset=0):
    """Glyph rows (8 wide, cell_height tall) by encoding, from an X11 PCF font.
    top_offset moves every glyph down that many rows."""
    data = gzip.open(path).read()
    if data[:4] != b"\x01fcp":
        sys.exit(f"{path}: not a PCF font")
    (count,) = struct.unpack_from("<I", data, 4)
    tables = {}
    for i in range(count):
        kind, fmt, _size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[kind] = offset

    def table(kind):
        offset = tables[kind]
        (fmt,) = struct.unpack_from("<I", data, offset)
        return fmt, offset + 4, ">" if fmt & 4 else "<"

    fmt, pos, order = table(1 << 2)  # metrics
    metrics = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(order + "H", data, pos)
        pos += 2
        for _ in range(n):
            metrics.append([b - 0x80 for b in data[pos:pos + 5]])
            pos += 5
    else:
        (n,) = struct.unpack_from(order + "I", data, pos)
        pos += 4
        for _ in range(n):
            metrics.append(list(struct.unpack_from(order + "hhhhh", data, pos)))
            pos += 12

    fmt, pos, order = table(1 << 3)  # bitmaps
    (n,) = struct.unpack_from(order + "I", data, pos)
    pos += 4
    offsets = struct.unpack_from(order + f"{n}I", data, pos)
    pos += 4 * n + 16
    pad = 1 << (fmt & 3)
    msb_first = bool(fmt & 8)
    bitmaps = data[pos:]

    fmt, pos, order = table(1 << 5)  # encodings
    col_min, col_max, row_min, row_max, _default = struct.unpack_from(order + "5H", data, pos)
    pos += 10
    encoding = {}
    for high in range(row_min, row_max + 1):
        for low in range(col_min, col_max + 1):
            (index,) = struct.unpack_from(order + "H", data, pos)
            pos += 2
            if index != 0xFFFF:
                encoding[high << 8 | low] = index

    ascent = max(m[3] for m in metrics)
    glyphs = {}
    for code, index in encoding.items():
        left, right, _width, glyph_ascent, descent = metrics[index]
        stride = ((right - left) + 8 * pad - 1) // (8 * pad) * pad
        rows = [0] * cell_height
        for y in range(glyph_ascent + descent):
            line = bitmaps[offsets[index] + y * stride:offsets[index] + (y + 1) * stride]
            cy = ascent - glyph_ascent + y + top_offset
            for x in range(right - left):
                byte = line[x >> 3]
                bit = (byte >> (7 - (x & 7))) & 1 if msb_first else (byte >> (x & 7)) & 1
                cx = left + x
                if bit and 0 <= cy < cell_height and 0 <= cx < 8:
                    rows[cy] |= 0x80 >> cx
        glyphs[code] = rows
    return glyphs


def centred(rows):
    """The glyph moved sideways so that its ink is centred in the 8 columns."""
    ink = 0
    for r in rows:
        ink |= r
    if not ink:
        return rows
    columns = [x for x in range(8) if ink & (0x80 >> x)]
    shift = (8 - (columns[-1] - columns[0] + 1)) // 2 - columns[0]
    # Bit 7 is the leftmost column: moving right is a right shift.
    return [(r << -shift if shift < 0 else r >> shift) & 0xFF for r in rows]


def art(*lines):
    """Rows from picture lines: '#' ink, anything else blank."""
    rows = []
    for line in lines:
        value = 0
        for x, ch in enumerate(line.ljust(8)[:8]):
            if ch == "#":
                value |= 0x80 >> x
        rows.append(value)
    return rows


# ------------------------------------------------------- generated shapes

# Arms of each box-drawing character: up, down, left, right; 0 none,
# 1 single line, 2 double line.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def box_glyph(arms, height, cx, cy, dx, dy):
    """Lines from the cell edges to the centre. A single line is at column cx
    (row cy); a double one at cx - dx and cx + dx (cy - dy, cy + dy). Where a
    line meets the crossing it stops at the nearest line it joins."""
    up, down, left, right = arms
    pixels = [[0] * 8 for _ in range(height)]

    def end(toward, same_side, other_side, centre, offset):
        # How far an arm's track reaches toward the crossing: to the near line
        # of a double arm on its own side, to the far line when only the other
        # side has an arm, to the centre line of a single one.
        weight = same_side
        if weight == 2:
            return centre - toward * offset
        if weight == 1:
            return centre
        if other_side == 2:
            return centre + toward * offset
        return centre

    def tracks(weight, centre, offset):
        if weight == 1:
            return [(centre, 0)]
        if weight == 2:
            return [(centre - offset, -1), (centre + offset, 1)]
        return []

    vertical_through = up and down
    horizontal_through = left and right
    for weight, toward in ((left, -1), (right, 1)):
        for y, side in tracks(weight, cy, dy):
            if side == 0:
                same = max(up, down) if vertical_through else 0
                other = max(up, down) if not vertical_through else 0
            else:
                same = up if side < 0 else down
                other = down if side < 0 else up
            # toward = -1: the left arm runs from column 0 to the crossing.
            stop = end(-toward, same, other, cx, dx)
            xs = range(0, stop + 1) if toward < 0 else range(stop, 8)
            for x in xs:
                pixels[y][x] = 1
    for weight, toward in ((up, -1), (down, 1)):
        for x, side in tracks(weight, cx, dx):
            if side == 0:
                same = max(left, right) if horizontal_through else 0
                other = max(left, right) if not horizontal_through else 0
            else:
                same = left if side < 0 else right
                other = right if side < 0 else left
            stop = end(-toward, same, other, cy, dy)
            ys = range(0, stop + 1) if toward < 0 else range(stop, height)
            for y in ys:
                pixels[y][x] = 1
    return [sum(bit << (7 - x) for x, bit in enumerate(row)) for row in pixels]


def generated(height):
    glyphs = {}
    if height == 16:
        geometry = dict(cx=3, cy=7, dx=2, dy=2)
    else:
        geometry = dict(cx=3, cy=3, dx=2, dy=2)
    for code, arms in BOX_ARMS.items():
        glyphs[code] = box_glyph(arms, height, **geometry)
    # Shades: a quarter, a half and three quarters of the dots, in patterns
    # that tile across cells and rows.
    glyphs[0xB0] = [0x88 if y % 2 == 0 else 0x22 for y in range(height)]
    glyphs[0xB1] = [0xAA if y % 2 == 0 else 0x55 for y in range(height)]
    glyphs[0xB2] = [0x77 if y % 2 == 0 else 0xDD for y in range(height)]
    half = height // 2
    glyphs[0xDB] = [0xFF] * height
    glyphs[0xDC] = [0] * half + [0xFF] * half
    glyphs[0xDD] = [0xF0] * height
    glyphs[0xDE] = [0x0F] * height
    glyphs[0xDF] = [0xFF] * half + [0] * half
    # The underscore is a line on the bottom row only, so that a run of them
    # makes one unbroken line.
    glyphs[0x5F] = [0] * (height - 1) + [0xFF]
    for blank in (0x00, 0x20, 0xFF):
        glyphs[blank] = [0] * height
    return glyphs


# ------------------------------------------------------ drawn 8 x 8 glyphs

# Accented letters: an accent over a lowered body, the body drawn to match
# the Clean letters (x-height 5 rows, capitals 7, baseline on row 6).
ACCENTS = {
    "acute": [".....#..", "....#..."],
    "grave": ["...#....", "....#..."],
    "circumflex": ["....#...", "...#.#.."],
    "diaeresis": ["........", "..#...#."],
    "ring": ["...###..", "...#.#.."],
    "tilde": ["...##.#.", "..#.##.."],
}
SMALL_BODIES = {  # lower-case bodies on rows 3-6 (row 7 for descenders)
    "a": ["..#####.", ".#....#.", ".#...##.", "..###.#."],
    "e": ["..####..", ".######.", ".#......", "..#####."],
    "i": ["...##...", "....#...", "....#...", "..#####."],
    "o": ["..####..", ".#....#.", ".#....#.", "..####.."],
    "u": [".#....#.", ".#....#.", ".#...##.", "..###.#."],
    "n": [".#.###..", ".##...#.", ".#....#.", ".#....#."],
    "y": [".#....#.", ".#....#.", "..#####.", "......#.", "..####.."],
}
CAPITAL_BODIES = {  # capitals on rows 2-6, under a one- or two-row accent
    "A": ["...##...", "..#..#..", ".######.", ".#....#.", ".#....#."],
    "E": [".######.", ".#......", ".#####..", ".#......", ".######."],
    "O": ["..####..", ".#....#.", ".#....#.", ".#....#.", "..####.."],
    "U": [".#....#.", ".#....#.", ".#....#.", ".#....#.", "..####.."],
    "N": [".##...#.", ".#.#..#.", ".#..#.#.", ".#...##.", ".#....#."],
}


def accented(letter, accent):
    mark = ACCENTS[accent]
    if letter in SMALL_BODIES:
        body = SMALL_BODIES[letter]
        rows = mark + ["........"] + body
    else:
        body = CAPITAL_BODIES[letter]
        if accent in ("diaeresis", "acute"):
            mark = [mark[1] if accent == "diaeresis" else "....##.."]
        rows = mark + ["........"] * (2 - len(mark)) + body
    return art(*(rows + ["........"] * 8)[:8])


ACCENTED_8X8 = {
    0x81: ("u", "diaeresis"), 0x82: ("e", "acute"), 0x83: ("a", "circumflex"),
    0x84: ("a", "diaeresis"), 0x85: ("a", "grave"), 0x86: ("a", "ring"),
    0x88: ("e", "circumflex"), 0x89: ("e", "diaeresis"), 0x8A: ("e", "grave"),
    0x8B: ("i", "diaeresis"), 0x8C: ("i", "circumflex"), 0x8D: ("i", "grave"),
    0x8E: ("A", "diaeresis"), 0x8F: ("A", "ring"), 0x90: ("E", "acute"),
    0x93: ("o", "circumflex"), 0x94: ("o", "diaeresis"), 0x95: ("o", "grave"),
    0x96: ("u", "circumflex"), 0x97: ("u", "grave"), 0x98: ("y", "diaeresis"),
    0x99: ("O", "diaeresis"), 0x9A: ("U", "diaeresis"), 0xA0: ("a", "acute"),
    0xA1: ("i", "acute"), 0xA2: ("o", "acute"), 0xA3: ("u", "acute"),
    0xA4: ("n", "tilde"), 0xA5: ("N", "tilde"),
}

DRAWN_8X8 = {
    0x01: art("..####..", ".#....#.", "#.#..#.#", "#......#", "#.####.#", "#..##..#",
              ".#....#.", "..####.."),
    0x02: art("..####..", ".######.", "##.##.##", "########", "##....##", "###..###",
              ".######.", "..####.."),
    0x03: art(".##.##..", "#######.", "#######.", "#######.", ".#####..", "..###...",
              "...#....", "........"),
    0x04: art("...#....", "..###...", ".#####..", "#######.", ".#####..", "..###...",
              "...#....", "........"),
    0x05: art("..###...", "..###...", "#######.", "#######.", "#######.", "...#....",
              "..###...", "........"),
    0x06: art("...#....", "..###...", ".#####..", "#######.", "#######.", "...#....",
              "..###...", "........"),
    0x7F: art("........", "...#....", "..#.#...", ".#...#..", "#.....#.", "#.....#.",
              "#######.", "........"),
    0x80: art("..####..", ".#....#.", ".#......", ".#......", ".#....#.", "..####..",
              "....#...", "...##..."),
    0x87: art("........", "........", "..#####.", ".#......", ".#......", ".#......",
              "..#####.", "....##.."),
    0x91: art("........", "........", ".##.##..", "...#..#.", ".######.", "#..#....",
              ".##.###.", "........"),
    0x92: art("..#####.", ".#.#....", "#..#....", "######..", "#..#....", "#..#....",
              "#..####.", "........"),
    0xF8: art("...##...", "..#..#..", "...##...", "........", "........", "........",
              "........", "........"),
}


# ------------------------------------------------------------- assembling

def build_8x16():
    _height, fixed16 = read_psf1(os.path.join(CONSOLE_FONTS, "Uni2-Fixed16.psf.gz"))
    # 8x13's baseline is on row 10, Fixed16's on row 13.
    fixed13 = read_pcf(os.path.join(X11_MISC, "8x13.pcf.gz"), 16, top_offset=3)
    made = generated(16)
    table = []
    for code in range(256):
        u = cp437_unicode(code)
        if code in made:
            table.append(made[code])
        elif u in fixed16:
            table.append(fixed16[u])
        elif u in fixed13:
            table.append(fixed13[u])
        else:
            sys.exit(f"8x16: no glyph for {code:#04x}")
    return table


def build_8x8():
    clean = read_pcf(os.path.join(X11_MISC, "clR8x8.pcf.gz"), 8)
    fixed5 = read_pcf(os.path.join(X11_MISC, "5x8.pcf.gz"), 8)
    made = generated(8)
    table = []
    for code in range(256):
        u = cp437_unicode(code)
        if code in made:
            table.append(made[code])
        elif code in DRAWN_8X8:
            table.append(DRAWN_8X8[code])
        elif code in ACCENTED_8X8:
            table.append(accented(*ACCENTED_8X8[code]))
        elif 0x21 <= code <= 0x7E:
            table.append(clean[code])
        elif u in fixed5:
            table.append(centred(fixed5[u]))
        else:
            sys.exit(f"8x8: no glyph for {code:#04x}")
    return table


def write_inc(table, height, path):
    with open(path, "w") as out:
        out.write("// Generated by tools/fonts/convert.py; do not edit.\n")
        out.write(f"// 256 code page 437 glyphs, {height} rows each, bit 7 leftmost.\n")
        for code, rows in enumerate(table):
            text = chr(cp437_unicode(code)) if code not in (0x00, 0x20, 0xFF) else ""
            if text == "\\":
                text = "backslash"  # a backslash would continue the comment
            note = f"  // {code:#04x} {text}".rstrip()
            out.write("{" + ", ".join(f"0x{r:02X}" for r in rows) + "}," + note + "\n")


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width:(y + 1) * width]) for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def preview(small, large, path, scale=3):
    """Both sets as 16 x 16 grids, each glyph on its own grey cell."""
    gap = 2
    grids = [(small, 8), (large, 16)]
    width = (16 * (8 + gap) + gap) * 2 * scale + 8 * scale
    height = max(16 * (h + gap) + gap for _, h in grids) * scale
    pixels = [255] * (width * height)
    x0 = 0
    for table, h in grids:
        for code, rows in enumerate(table):
            gx = x0 + gap + (code % 16) * (8 + gap)
            gy = gap + (code // 16) * (h + gap)
            for y in range(h):
                for x in range(8):
                    on = rows[y] & (0x80 >> x)
                    value = 0 if on else 200
                    for sy in range(scale):
                        line = ((gy + y) * scale + sy) * width
                        for sx in range(scale):
                            pixels[line + (gx + x) * scale + sx] = value
        x0 += 16 * (8 + gap) + gap + 8
    write_png(path, width, height, pixels)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--preview", help="also write both sets as a PNG")
    args = parser.parse_args()
    small, large = build_8x8(), build_8x16()
    write_inc(small, 8, os.path.join(OUT_DIR, "font8x8.inc"))
    write_inc(large, 16, os.path.join(OUT_DIR, "font8x16.inc"))
    if args.preview:
        preview(small, large, args.preview)


if __name__ == "__main__":
    main()
