#!/usr/bin/env python3
"""Writes resources/chart_tools.r: the chart areas' tool bar buttons and the
chart module's cursors.

Tool buttons are colour icons ('cicn') of 21 by 21 pixels, the chart button
one of 32 by 21: icon N is the button as it stands, N + 100 the button
chosen (pressed), N + 200 the button under the mouse. The tools are, from
14500: the selection arrow, text, line, rectangle, rounded rectangle, oval
and polygon; the chart button is 14510. The cursors ('CURS', 16 by 16:
image, mask, hot spot) are 14501 (the marquee's), 14502 (the tools that
make objects) and 14503 (the text tool's).

Each picture is drawn below as rows of letters, one letter a pixel, in the
palette's letters ('.' outside the mask). Run it from the repository's root
after changing a drawing:
    python3 scripts/make-chart-tools.py > resources/chart_tools.r
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("look", os.path.join(HERE, "make-look-pictures.py"))
look = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(look)

# The tool bar's colours (the look's palette and three more).
look.PALETTE = look.PALETTE + [
    ("p", 0xB4B4, 0xB0B0, 0xA8A8),  # a pressed button's face
    ("h", 0xE8E8, 0xECEC, 0xF8F8),  # the face under the mouse
    ("r", 0xDDDD, 0x0000, 0x0000),  # the chart button's bars
]
look.DARK = {"k", "d", "g"}

SIDE = 21
GLYPH = 13


def blank(width, height, c="."):
    return [[c] * width for _ in range(height)]


def plot_line(grid, x0, y0, x1, y1):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        grid[y0][x0] = "k"
        if (x0, y0) == (x1, y1):
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def glyph_rect(rounded):
    g = blank(GLYPH, GLYPH)
    for i in range(1, GLYPH - 1):
        for (x, y) in ((i, 1), (i, GLYPH - 2), (1, i), (GLYPH - 2, i)):
            g[y][x] = "k"
    if rounded:
        for (x, y) in ((1, 1), (GLYPH - 2, 1), (1, GLYPH - 2), (GLYPH - 2, GLYPH - 2)):
            g[y][x] = "."
        for (x, y) in ((2, 2), (GLYPH - 3, 2), (2, GLYPH - 3), (GLYPH - 3, GLYPH - 3)):
            g[y][x] = "k"
    return g


def glyph_oval():
    g = blank(GLYPH, GLYPH)
    c = (GLYPH - 1) / 2.0
    rx, ry = c - 0.5, c - 2.5
    for y in range(GLYPH):
        for x in range(GLYPH):
            d = ((x - c) / rx) ** 2 + ((y - c) / ry) ** 2
            if 0.72 <= d <= 1.18:
                g[y][x] = "k"
    return g


def glyph_lines(points, closed):
    g = blank(GLYPH, GLYPH)
    for a, b in zip(points, points[1:] + (points[:1] if closed else [])):
        plot_line(g, a[0], a[1], b[0], b[1])
    return g


def glyph_rows(rows):
    return [list(r) for r in rows]


ARROW = glyph_rows([
    ".............",
    "...k.........",
    "...kk........",
    "...kkk.......",
    "...kkkk......",
    "...kkkkk.....",
    "...kkkkkk....",
    "...kkkkkkk...",
    "...kkkkk.....",
    "...kk.kkk....",
    "...k...kk....",
    "........kk...",
    ".............",
])

TEXT = glyph_rows([
    ".............",
    "......k......",
    ".....kkk.....",
    ".....kkk.....",
    "....kk.kk....",
    "....kk.kk....",
    "...kk...kk...",
    "...kkkkkkk...",
    "..kk.....kk..",
    "..kk.....kk..",
    ".kkk.....kkk.",
    ".............",
    ".............",
])

TOOLS = [
    ARROW,
    TEXT,
    glyph_lines([(1, 11), (11, 1)], False),
    glyph_rect(False),
    glyph_rect(True),
    glyph_oval(),
    glyph_lines([(1, 10), (4, 2), (8, 6), (11, 1), (11, 11)], True),
]


def button(width, height, state, glyph, glyph_left, glyph_top):
    """A button of the state (0 as it stands, 1 chosen, 2 under the mouse):
    its face, its bevel and the glyph over the face."""
    face = {0: "l", 1: "p", 2: "h"}[state]
    g = blank(width, height, face)
    # Raised: white above and left, black below and right with a shadow
    # inside; chosen: black and a shadow above and left, white below and right.
    top, bottom = ("k", "w") if state == 1 else ("w", "k")
    for x in range(width):
        g[0][x] = top
        g[height - 1][x] = bottom
    for y in range(height):
        g[y][0] = top
        g[y][width - 1] = bottom
    if state == 1:
        for x in range(1, width - 1):
            g[1][x] = "g"
        for y in range(1, height - 1):
            g[y][1] = "g"
    else:
        for x in range(1, width - 1):
            g[height - 2][x] = "g"
        for y in range(1, height - 1):
            g[y][width - 2] = "g"
        g[0][width - 1] = bottom
        g[height - 1][0] = bottom
    shift = 1 if state == 1 else 0
    for y, row in enumerate(glyph):
        for x, c in enumerate(row):
            if c != ".":
                g[glyph_top + y + shift][glyph_left + x + shift] = c
    return ["".join(r) for r in g]


CHART_GLYPH = glyph_rows([
    "..................",
    "..............rr..",
    "..............rr..",
    ".........rr...rr..",
    ".........rr...rr..",
    "....rr...rr...rr..",
    "....rr...rr...rr..",
    "....rr...rr...rr..",
    "....rr...rr...rr..",
    "..k.rr...rr...rr..",
    "..kkkkkkkkkkkkkkkk",
    "..................",
])


def icons():
    out = []
    for state, offset in ((0, 0), (1, 100), (2, 200)):
        for tool, glyph in enumerate(TOOLS):
            out.append((14500 + tool + offset, "Tool%d.%d" % (tool, state), button(SIDE, SIDE, state, glyph, 4, 4)))
        out.append((14510 + offset, "ChartButton.%d" % state, button(32, SIDE, state, CHART_GLYPH, 6, 4)))
    return out


# Cursors: 'k' black and in the mask, 'w' white and in the mask, '.' out.
CURSORS = [
    (14501, "Marquee", (7, 7), [
        ".......w........",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        ".wwwwww.wwwwww..",
        "wkkkkk...kkkkkw.",
        ".wwwwww.wwwwww..",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        ".......w........",
        "................",
    ]),
    (14502, "Make", (7, 7), [
        "......www.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "wwwwwwwkwwwwwww.",
        "wkkkkkkkkkkkkkw.",
        "wwwwwwwkwwwwwww.",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......wkw.......",
        "......www.......",
        "................",
    ]),
    (14503, "TextTool", (8, 7), [
        "..wwww.wwww.....",
        "..wkkkwkkkw.....",
        "..wwwwkwwww.....",
        ".....wkw........",
        ".....wkw........",
        ".....wkw........",
        "...wwwkwww......",
        "...wkkkkkw......",
        "...wwwkwww......",
        ".....wkw........",
        ".....wkw........",
        ".....wkw........",
        "..wwwwkwwww.....",
        "..wkkkwkkkw.....",
        "..wwww.wwww.....",
        "................",
    ]),
]


def cursor_bytes(hot, rows):
    out = bytearray()
    for wanted in (("k",), ("k", "w")):
        for row in rows:
            bits = 0
            for x, c in enumerate(row):
                if c in wanted:
                    bits |= 0x8000 >> x
            out.extend(((bits >> 8) & 0xFF, bits & 0xFF))
    v, h = hot
    out.extend(((v >> 8) & 0xFF, v & 0xFF, (h >> 8) & 0xFF, h & 0xFF))
    return bytes(out)


def emit(kind, number, name, data):
    text = data.hex().upper()
    print()
    print("resource '%s' %d \"%s\"" % (kind, number, name))
    for i in range(0, len(text), 120):
        print('    hex "%s"' % text[i:i + 120])
    print("end")


def main():
    print("# Generated by scripts/make-chart-tools.py: the chart areas' tool bar")
    print("# buttons (each as it stands, chosen and under the mouse) and the chart")
    print("# module's cursors. Edit the drawings there.")
    for number, name, rows in icons():
        emit("cicn", number, name, look.icon_bytes(rows))
    for number, name, hot, rows in CURSORS:
        for row in rows:
            if len(row) != 16:
                raise ValueError("a cursor row is not 16 pixels: %r" % row)
        emit("CURS", number, name, cursor_bytes(hot, rows))


if __name__ == "__main__":
    sys.exit(main())
