#!/usr/bin/env python3
"""Writes resources/look_pictures.r: the colour icons ('cicn') that the
looks draw for check boxes, radio buttons and arrows, found by name.

Each picture is drawn below as rows of letters, one letter a pixel:
'.' lies outside the mask (transparent), the others are colours of the
palette. The icons are stored with 8-bit pixels and a colour table of the
palette's entries; the one-bit image holds the dark pixels.

Run it from the repository's root after changing a drawing:
    python3 scripts/make-look-pictures.py > resources/look_pictures.r
"""

import sys

PALETTE = [
    ("w", 0xFFFF, 0xFFFF, 0xFFFF),  # white
    ("k", 0x0000, 0x0000, 0x0000),  # black
    ("d", 0x4040, 0x4040, 0x4040),  # dark shadow
    ("g", 0x8080, 0x8080, 0x8080),  # shadow
    ("l", 0xD4D4, 0xD0D0, 0xC8C8),  # face
]
DARK = {"k", "d", "g"}

def check_box(interior, mark):
    """13 x 13: a sunken frame round a 9 x 9 interior, with the mark's
    rows (9 letters each, ' ' showing the interior)."""
    rows = ["ggggggggggggw", "gddddddddddlw"]
    for line in mark:
        rows.append("gd" + "".join(interior if c == " " else c for c in line) + "lw")
    rows.append("glllllllllllw")
    rows.append("wwwwwwwwwwwww")
    return rows


NO_MARK = ["         "] * 9
TICK = [
    "         ",
    "       k ",
    "      kk ",
    " k   kkk ",
    " kk kkk  ",
    " kkkkk   ",
    "  kkk    ",
    "   k     ",
    "         ",
]


def grey(mark):
    return [line.replace("k", "g") for line in mark]


def radio(interior, dot):
    """12 x 12: a sunken ring round the interior (' '), with a 4 x 4 dot."""
    rows = [
        "....gggg....",
        "..ggddddww..",
        ".gdd    llw.",
        ".gd      lw.",
        "gd        lw",
        "gd        lw",
        "gd        lw",
        "gd        lw",
        ".gd      lw.",
        ".gll    llw.",
        "..wwllllww..",
        "....wwww....",
    ]
    out = []
    for y, line in enumerate(rows):
        cells = [interior if c == " " else c for c in line]
        if dot is not None and 4 <= y <= 7:
            for x in (range(5, 7) if y in (4, 7) else range(4, 8)):
                cells[x] = dot
        out.append("".join(cells))
    return out


ARROW_DOWN = ["kkkkkkk", ".kkkkk.", "..kkk..", "...k..."]
ARROW_UP = list(reversed(ARROW_DOWN))
ARROW_RIGHT = ["k...", "kk..", "kkk.", "kkkk", "kkk.", "kk..", "k..."]
ARROW_LEFT = [row[::-1] for row in ARROW_RIGHT]

STATES = [
    # name, interior, mark colour ('k', 'g' or None)
    ("Normal", "w", None),
    ("Checked", "w", "k"),
    ("Mixed", "l", "g"),
    ("PushedNormal", "l", None),
    ("PushedChecked", "l", "k"),
    ("PushedMixed", "l", "g"),
    ("DisabledNormal", "l", None),
    ("DisabledChecked", "l", "g"),
    ("DisabledMixed", "l", "g"),
]


def pictures():
    out = []
    for family in ("Win", "Cop"):
        for name, interior, mark in STATES:
            rows = NO_MARK if mark is None else (TICK if mark == "k" else grey(TICK))
            out.append((family + "Check" + name, check_box(interior, rows)))
        for name, interior, mark in STATES:
            dot = None if mark is None else mark
            out.append((family + "Radio" + name, radio(interior, dot)))
    for suffix in ("", "Mac"):
        out.append(("ArrowLeft" + suffix, ARROW_LEFT))
        out.append(("ArrowRight" + suffix, ARROW_RIGHT))
        out.append(("ArrowTop" + suffix, ARROW_UP))
        out.append(("ArrowBottom" + suffix, ARROW_DOWN))
    return out


def icon_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    for row in rows:
        if len(row) != width:
            raise ValueError("rows of different widths: %r" % rows)
    colours = {c: i for i, (c, _, _, _) in enumerate(PALETTE)}
    bit_row = (width + 15) // 16 * 2
    pix_row = (width * 8 + 15) // 16 * 2
    out = bytearray()

    def word(v):
        out.extend(((v >> 8) & 0xFF, v & 0xFF))

    def lng(v):
        word((v >> 16) & 0xFFFF)
        word(v & 0xFFFF)

    def rect():
        word(0), word(0), word(height), word(width)

    # The pixel map (50 bytes), the mask and the one-bit image (14 each),
    # the data handle (4).
    lng(0), word(0x8000 | pix_row), rect()
    word(0), word(0), lng(0), lng(0x00480000), lng(0x00480000)
    word(0), word(8), word(1), word(8), lng(0), lng(0), lng(0)
    lng(0), word(bit_row), rect()
    lng(0), word(bit_row), rect()
    lng(0)

    def bits(is_set):
        for row in rows:
            line = bytearray(bit_row)
            for x, c in enumerate(row):
                if is_set(c):
                    line[x // 8] |= 0x80 >> (x % 8)
            out.extend(line)

    bits(lambda c: c != ".")
    bits(lambda c: c in DARK)
    lng(0), word(0), word(len(PALETTE) - 1)
    for i, (_, r, g, b) in enumerate(PALETTE):
        word(i), word(r), word(g), word(b)
    for row in rows:
        line = bytearray(pix_row)
        for x, c in enumerate(row):
            line[x] = colours.get(c, 0)
        out.extend(line)
    return bytes(out)


def main():
    print("# Generated by scripts/make-look-pictures.py: the colour icons the looks")
    print("# draw for check boxes and radio buttons in each state and for the arrows")
    print("# of scroll bars and drop-downs, found by name. Edit the drawings there.")
    for n, (name, rows) in enumerate(pictures()):
        data = icon_bytes(rows).hex().upper()
        print()
        print("resource 'cicn' %d \"%s\"" % (9100 + n, name))
        for i in range(0, len(data), 120):
            print('    hex "%s"' % data[i:i + 120])
        print("end")


if __name__ == "__main__":
    sys.exit(main())
