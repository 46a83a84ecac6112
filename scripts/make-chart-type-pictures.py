#!/usr/bin/env python3
"""Writes resources/chart_pictures.r: the chart module's pictures of its
chart types ('PICT'), shown on the type buttons of the new-chart dialog
and of the chart type dialog. Each is a small drawing of the type in a
white frame: flat types on two axes, three-dimensional ones on a floor
with a back wall seen from the front, a little from above and the left.

Run it from the repository's root after changing a drawing:
    python3 scripts/make-chart-type-pictures.py > resources/chart_pictures.r
"""

import sys

WIDTH = 48
HEIGHT = 32

BLACK = 0x000000
GREY = 0x808080
LIGHT = 0xD8D8D8
RED = 0xD03030
BLUE = 0x3050C8
GREEN = 0x30A040
YELLOW = 0xE8C020


def shade(rgb, factor):
    """The colour darkened (factor below 1) channel by channel."""
    out = 0
    for shift in (16, 8, 0):
        c = int(((rgb >> shift) & 0xFF) * factor)
        out |= min(255, c) << shift
    return out


class Picture:
    """A version 2 picture: two-byte opcodes, operands an even number of
    bytes, points as (vertical, horizontal)."""

    def __init__(self):
        self.out = bytearray()
        self.word(0)   # the size, set by bytes()
        self.rect(0, 0, HEIGHT, WIDTH)
        self.word(0x0011)
        self.word(0x02FF)
        self.word(0x0C00)
        self.out.extend((-1 & 0xFFFFFFFF).to_bytes(4, "big"))   # version -1: fixed-point frame
        for v in (0, 0, WIDTH, HEIGHT):
            self.out.extend((v << 16).to_bytes(4, "big"))
        self.out.extend(bytes(4))
        self.word(0x001E)   # the default highlight
        # The white ground and its frame.
        self.colour(0xFFFFFF)
        self.shape(0x31, (0, 0, HEIGHT, WIDTH))
        self.colour(GREY)
        self.shape(0x30, (0, 0, HEIGHT, WIDTH))

    def word(self, v):
        self.out.extend((v & 0xFFFF).to_bytes(2, "big"))

    def rect(self, top, left, bottom, right):
        for v in (top, left, bottom, right):
            self.word(v)

    def colour(self, rgb):
        self.word(0x001A)
        for shift in (16, 8, 0):
            self.word(((rgb >> shift) & 0xFF) * 257)

    def shape(self, op, r):
        self.word(op)
        self.rect(*r)

    def box(self, r, rgb, outline=BLACK):
        self.colour(rgb)
        self.shape(0x31, r)
        if outline is not None:
            self.colour(outline)
            self.shape(0x30, r)

    def line(self, v0, h0, v1, h1, rgb=BLACK):
        self.colour(rgb)
        self.word(0x0020)
        self.word(v0)
        self.word(h0)
        self.word(v1)
        self.word(h1)

    def polyline(self, points, rgb):
        for (a, b) in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], rgb)

    def polygon(self, points, rgb, outline=BLACK):
        """Painted (and framed) polygon of (v, h) points."""
        top = min(p[0] for p in points)
        left = min(p[1] for p in points)
        bottom = max(p[0] for p in points)
        right = max(p[1] for p in points)
        closed = list(points) + [points[0]]
        for op, ink in ((0x71, rgb), (0x70, outline)):
            if ink is None:
                continue
            self.colour(ink)
            self.word(op)
            self.word(10 + 4 * len(closed))
            self.rect(top, left, bottom, right)
            for (v, h) in closed:
                self.word(v)
                self.word(h)

    def arc(self, r, start, angle, rgb):
        self.colour(rgb)
        self.word(0x61)
        self.rect(*r)
        self.word(start)
        self.word(angle)

    def oval(self, r, rgb, outline=BLACK):
        self.colour(rgb)
        self.shape(0x51, r)
        if outline is not None:
            self.colour(outline)
            self.shape(0x50, r)

    def axes(self):
        self.line(4, 6, 27, 6)
        self.line(27, 6, 27, 44)

    def floor(self):
        """The three-dimensional frame: the back wall, the side wall and
        the floor, the depth going up and to the right."""
        self.polygon([(4, 12), (4, 44), (22, 44), (22, 12)], LIGHT, GREY)
        self.polygon([(10, 5), (4, 12), (22, 12), (28, 5)], 0xE8E8E8, GREY)
        self.polygon([(28, 5), (22, 12), (22, 44), (28, 37)], 0xC0C0C0, GREY)

    def block(self, left, right, top, bottom, depth, rgb):
        """A column in depth: its front, its top and its right side."""
        self.polygon([(top, left), (top, right), (bottom, right), (bottom, left)], rgb)
        self.polygon([(top, left), (top - depth, left + depth), (top - depth, right + depth), (top, right)],
                     shade(rgb, 1.25) | 0x202020)
        self.polygon([(top, right), (top - depth, right + depth), (bottom - depth, right + depth), (bottom, right)],
                     shade(rgb, 0.7))

    def bytes(self):
        self.word(0x00FF)
        data = bytes(self.out)
        size = len(data)
        return (size & 0xFFFF).to_bytes(2, "big") + data[2:]


def column():
    p = Picture()
    p.axes()
    for n, (a, b) in enumerate(((14, 20), (9, 17), (18, 12))):
        x = 9 + n * 12
        p.box((a, x, 27, x + 5), RED)
        p.box((b, x + 5, 27, x + 10), BLUE)
    return p


def area():
    p = Picture()
    p.axes()
    p.polygon([(27, 7), (14, 7), (10, 17), (16, 28), (8, 43), (27, 43)], BLUE)
    p.polygon([(27, 7), (21, 7), (18, 17), (22, 28), (17, 43), (27, 43)], RED)
    return p


def picture_chart():
    p = Picture()
    p.axes()
    for n, count in enumerate((3, 5, 2, 4)):
        x = 9 + n * 9
        for k in range(count):
            y = 22 - k * 5
            p.oval((y, x, y + 5, x + 6), YELLOW)
    return p


def line_chart():
    p = Picture()
    p.axes()
    first = [(20, 9), (12, 18), (16, 27), (7, 36), (10, 42)]
    second = [(24, 9), (21, 18), (23, 27), (15, 36), (18, 42)]
    for points, rgb in ((first, RED), (second, BLUE)):
        p.polyline(points, rgb)
        for (v, h) in points:
            p.box((v - 1, h - 1, v + 2, h + 2), rgb, None)
    return p


def pie():
    p = Picture()
    r = (3, 10, 29, 36)
    for start, angle, rgb in ((0, 120, RED), (120, 90, BLUE), (210, 100, GREEN), (310, 50, YELLOW)):
        p.arc(r, start, angle, rgb)
    p.colour(BLACK)
    p.shape(0x50, r)
    return p


def polar():
    p = Picture()
    for inset in (2, 7, 11):
        p.colour(GREY)
        p.shape(0x50, (2 + inset, 10 + inset, 30 - inset, 38 - inset))
    p.line(2, 24, 30, 24, GREY)
    p.line(16, 10, 16, 38, GREY)
    points = [(5, 24), (13, 31), (16, 36), (22, 30), (26, 24), (19, 20), (16, 14), (11, 19)]
    p.polyline(points + [points[0]], RED)
    return p


def xy():
    p = Picture()
    p.axes()
    for (v, h) in ((22, 10), (19, 15), (20, 20), (13, 23), (15, 29), (9, 33), (10, 39), (6, 42)):
        p.box((v - 1, h - 1, v + 2, h + 2), BLUE, None)
    p.polyline([(24, 8), (18, 20), (12, 30), (6, 42)], RED)
    return p


def column_3d():
    p = Picture()
    p.floor()
    for n, top in enumerate((16, 10, 13)):
        x = 10 + n * 10
        p.block(x, x + 6, top, 26, 3, (RED, BLUE, GREEN)[n])
    return p


def line_3d():
    p = Picture()
    p.floor()
    for depth, rgb, heights in ((4, BLUE, (14, 9, 13, 8)), (0, RED, (20, 14, 18, 12))):
        xs = (9, 18, 27, 36)
        for (x0, y0), (x1, y1) in zip(zip(xs, heights), list(zip(xs, heights))[1:]):
            p.polygon([(y0 - depth, x0 + depth), (y1 - depth, x1 + depth), (y1 - depth - 3, x1 + depth + 3),
                       (y0 - depth - 3, x0 + depth + 3)], rgb)
    return p


def area_3d():
    p = Picture()
    p.floor()
    for depth, rgb, heights in ((4, BLUE, (16, 10, 14, 9)), (0, RED, (20, 15, 19, 14))):
        xs = (9, 18, 27, 37)
        front = [(h - depth, x + depth) for x, h in zip(xs, heights)]
        p.polygon([(26 - depth, 9 + depth)] + front + [(26 - depth, 37 + depth)], rgb)
        top = [(v - 3, h + 3) for (v, h) in reversed(front)]
        p.polygon(front + top, shade(rgb, 1.3) | 0x303030)
    return p


def surface():
    p = Picture()
    p.floor()
    heights = [[18, 14, 12, 15], [15, 10, 8, 12], [17, 12, 10, 14]]
    for row in range(2, 0, -1):
        for col in range(3):
            def at(r, c):
                return (heights[r][c] - r * 3, 9 + c * 10 + r * 3)
            quad = [at(row, col), at(row, col + 1), at(row - 1, col + 1), at(row - 1, col)]
            p.polygon(quad, (YELLOW, GREEN, BLUE)[(row + col) % 3])
    return p


def triangle():
    p = Picture()
    p.floor()
    for n, top in enumerate((12, 7, 10)):
        x = 10 + n * 10
        p.polygon([(26, x), (top, x + 4), (26, x + 8)], (RED, BLUE, GREEN)[n])
        p.polygon([(26, x + 8), (top, x + 4), (23, x + 11)], shade((RED, BLUE, GREEN)[n], 0.7))
    return p


def spike():
    p = Picture()
    p.floor()
    for row, rgb in ((2, BLUE), (1, GREEN), (0, RED)):
        for n, top in enumerate((14, 8, 12, 6)):
            h = 12 + n * 8 + row * 3
            v = 25 - row * 3
            p.line(v, h, top + 4 - row * 2, h, rgb)
            p.line(v, h + 1, top + 4 - row * 2, h + 1, rgb)
    return p


# (resource id, name, drawing): the type each picture shows.
PICTURES = [
    (14550, "Area", area),
    (14556, "Column", column),
    (14564, "Picture", picture_chart),
    (14565, "Line", line_chart),
    (14568, "Pie", pie),
    (14569, "Polar", polar),
    (14570, "Column3D", column_3d),
    (14572, "Line3D", line_3d),
    (14573, "Area3D", area_3d),
    (14574, "Surface3D", surface),
    (14576, "Triangle3D", triangle),
    (14578, "Spike3D", spike),
    (14580, "XY", xy),
]


def main():
    print("# Generated by scripts/make-chart-type-pictures.py: the chart module's")
    print("# pictures of its chart types, shown on the type buttons of its new-chart")
    print("# and chart type dialogs. Edit the drawings there.")
    for number, name, draw in PICTURES:
        data = draw().bytes().hex().upper()
        print()
        print("resource 'PICT' %d \"Chart%s\"" % (number, name))
        for i in range(0, len(data), 120):
            print('    hex "%s"' % data[i:i + 120])
        print("end")


if __name__ == "__main__":
    sys.exit(main())
