#!/usr/bin/env python3
"""Writes resources/navigator.r: the colour icons ('cicn') of the input
forms' navigator strip. Each button has three icons: id + 0 enabled,
id + 1 pressed, id + 2 disabled. The buttons are raised squares with a
glyph; the encoding is the looks' (scripts/make-look-pictures.py). Then
the page navigator's picture ('PICT' 651), drawn under its buttons: a
sunken panel round the record moves, a white box for the record numbers,
a panel round the page moves and a groove above accept, cancel and delete.

Run it from the repository's root after changing a drawing:
    python3 scripts/make-navigator-icons.py > resources/navigator.r
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("look_pictures", os.path.join(HERE, "make-look-pictures.py"))
LOOK = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(LOOK)


def triangle(size, pointing, x0, x1):
    """The pixels of a triangle between columns x0 and x1 (inclusive)
    pointing right or left, centred vertically."""
    cells = set()
    mid = size // 2
    span = x1 - x0
    for x in range(x0, x1 + 1):
        reach = (x1 - x) if pointing == "right" else (x - x0)
        half = reach * (size // 2 - 4) // max(1, span)
        for y in range(mid - half, mid + half):
            cells.add((x, y))
    return cells


def bar(size, x):
    return {(x, y) for y in range(4, size - 4)} | {(x + 1, y) for y in range(4, size - 4)}


def glyph(name, size):
    m = size // 2
    if name == "next":
        return triangle(size, "right", m - 3, m + 3)
    if name == "previous":
        return triangle(size, "left", m - 4, m + 2)
    if name == "first":
        return triangle(size, "left", m - 2, m + 3) | bar(size, m - 5)
    if name == "last":
        return triangle(size, "right", m - 4, m + 1) | bar(size, m + 3)
    if name == "hub":
        return {(x, y) for x in range(size) for y in range(size) if (x - m + 0.5) ** 2 + (y - m + 0.5) ** 2 <= 6}
    if name == "nextpage":
        return triangle(size, "right", m - 5, m - 1) | triangle(size, "right", m, m + 4)
    if name == "previouspage":
        return triangle(size, "left", m - 5, m - 1) | triangle(size, "left", m, m + 4)
    if name == "accept":
        cells = set()
        for i in range(0, 5):
            for t in (0, 1):
                cells.add((6 + i, m + i - 1 + t))
        for i in range(0, 10):
            for t in (0, 1):
                cells.add((10 + i, m + 3 - i + t))
        return cells
    if name == "cancel":
        cells = set()
        for i in range(6, size - 6):
            for t in (0, 1):
                cells.add((i + t, i))
                cells.add((size - 1 - i - t, i))
        return cells
    if name == "delete":
        cells = {(x, 6) for x in range(6, size - 6)} | {(x, 5) for x in range(m - 2, m + 2)}
        for y in range(8, size - 5):
            cells.add((7, y))
            cells.add((size - 8, y))
        cells |= {(x, size - 6) for x in range(7, size - 7)}
        for x in (m - 2, m + 1):
            cells |= {(x, y) for y in range(10, size - 8)}
        return cells
    raise ValueError(name)


def button(name, size, state):
    """Rows of letters: a raised square (pressed: sunk, the glyph one pixel
    down and right), the glyph black (disabled: shadow grey)."""
    shift = 1 if state == "pressed" else 0
    ink = "g" if state == "disabled" else "k"
    cells = {(x + shift, y + shift) for (x, y) in glyph(name, size)}
    rows = []
    for y in range(size):
        row = ""
        for x in range(size):
            edge_tl = x == 0 or y == 0
            edge_br = x == size - 1 or y == size - 1
            inner_br = x == size - 2 or y == size - 2
            if edge_br:
                row += "w" if state == "pressed" else "k"
            elif edge_tl:
                row += "d" if state == "pressed" else "w"
            elif inner_br and state != "pressed":
                row += "g"
            elif (x, y) in cells:
                row += ink
            else:
                row += "l"
        rows.append(row)
    return rows


# (first id, glyph, size)
BUTTONS = [
    (665, "last", 16),
    (668, "first", 16),
    (671, "nextpage", 16),
    (674, "previouspage", 16),
    (677, "delete", 24),
    (680, "cancel", 24),
    (683, "accept", 24),
    (686, "next", 16),
    (689, "previous", 16),
    (692, "hub", 16),
]
STATES = [("", "normal"), ("Pressed", "pressed"), ("Disabled", "disabled")]


# The picture's frame: the strip's width and the height its buttons need.
PICTURE_WIDTH = 78
PICTURE_HEIGHT = 300


def page_picture():
    """The bytes of a version 2 QuickDraw picture: two-byte opcodes, each
    operand an even number of bytes."""
    out = bytearray()

    def word(v):
        out.extend((v & 0xFFFF).to_bytes(2, "big"))

    def rect(top, left, bottom, right):
        for v in (top, left, bottom, right):
            word(v)

    def colour(op, rgb):
        word(op)
        for shift in (16, 8, 0):
            c = (rgb >> shift) & 0xFF
            word(c * 257)

    def shape(op, r):
        word(op)
        rect(*r)

    word(0)   # the size, set below
    rect(0, 0, PICTURE_HEIGHT, PICTURE_WIDTH)
    word(0x0011)
    word(0x02FF)
    word(0x0C00)
    out.extend((-1 & 0xFFFFFFFF).to_bytes(4, "big"))   # version -1: fixed-point frame
    for v in (0, 0, PICTURE_WIDTH, PICTURE_HEIGHT):
        out.extend((v << 16).to_bytes(4, "big"))
    out.extend(bytes(4))
    word(0x001E)   # the default highlight
    word(0x000B)   # the rounded corners' size
    word(14)
    word(14)
    # The record moves: a sunken panel.
    moves = (1, 2, 103, 76)
    colour(0x001A, 0xD8D8D8)
    shape(0x0041, moves)
    colour(0x001A, 0x808080)
    shape(0x0040, moves)
    # The record's place and the selection's size: a white box.
    numbers = (119, 14, 149, 66)
    colour(0x001A, 0xFFFFFF)
    shape(0x0031, numbers)
    colour(0x001A, 0x808080)
    shape(0x0030, numbers)
    # The page moves.
    pages = (149, 9, 171, 58)
    colour(0x001A, 0xD8D8D8)
    shape(0x0041, pages)
    colour(0x001A, 0x808080)
    shape(0x0040, pages)
    # A groove between the moves and the entry's buttons.
    colour(0x001A, 0x808080)
    shape(0x0031, (189, 6, 190, 72))
    colour(0x001A, 0xFFFFFF)
    shape(0x0031, (190, 6, 191, 72))
    word(0x00FF)
    size = len(out)
    out[0:2] = (size & 0xFFFF).to_bytes(2, "big")
    return bytes(out)


def main():
    print("# Generated by scripts/make-navigator-icons.py: the buttons of the input")
    print("# forms' navigator strip, each enabled (id), pressed (id + 1) and")
    print("# disabled (id + 2), and the page navigator's picture under them (651).")
    print("# Edit the drawings there.")
    for first, name, size in BUTTONS:
        for n, (suffix, state) in enumerate(STATES):
            data = LOOK.icon_bytes(button(name, size, state)).hex().upper()
            print()
            print("resource 'cicn' %d \"Nav%s%s\"" % (first + n, name.capitalize(), suffix))
            for i in range(0, len(data), 120):
                print('    hex "%s"' % data[i:i + 120])
            print("end")
    data = page_picture().hex().upper()
    print()
    print("resource 'PICT' 651 \"NavPage\"")
    for i in range(0, len(data), 120):
        print('    hex "%s"' % data[i:i + 120])
    print("end")


if __name__ == "__main__":
    sys.exit(main())
