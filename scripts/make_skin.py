#!/usr/bin/env python3
"""Draws the interface atlas resources/skin/default.bmp: a 512 x 512 picture
whose fixed rectangles hold the graphics the widgets draw (a pad with a grip,
four strips, five top pieces), written as an uncompressed 24-bit BMP; and the
side picture of the dome projection correction wizard,
resources/skin/recast/ConfSmall.bmp (116 x 260: a dome lit by three
projectors).

Coordinates here are atlas coordinates: x from the left, y from the bottom
row, both in whole pixels; a rectangle (x0, x1, y0, y1) covers the pixels
x0 <= x < x1 and y0 <= y < y1."""
import os
import sys

from bmp_picture import blend, bmp_bytes

SIZE = 512

BACKGROUND = (18, 18, 20)

PAD = (0, 15, 351, 381)
BARS = [  # (rectangle, colour at the top, colour at the bottom)
    ((0, 240, 437, 452), (92, 98, 110), (38, 40, 48)),  # a: blue-grey
    ((0, 240, 452, 467), (176, 40, 36), (80, 10, 10)),  # b: red
    ((0, 240, 467, 482), (70, 140, 78), (24, 58, 30)),  # c: green
    ((0, 240, 482, 497), (196, 148, 54), (92, 62, 16)),  # d: amber
]
TOPS = {
    "a": (0, 75, 497, 512),
    "b": (76, 90, 497, 512),
    "c": (91, 105, 497, 512),
    "d": (106, 210, 497, 512),
    "e": (211, 330, 497, 512),
}


def scale(colour, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in colour)


class Atlas:
    def __init__(self):
        # rows[y][x], y counted from the bottom row
        self.rows = [[BACKGROUND] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour):
        self.rows[y][x] = colour

    def fill(self, rect, colour):
        x0, x1, y0, y1 = rect
        for y in range(y0, y1):
            self.rows[y][x0:x1] = [colour] * (x1 - x0)

    def vertical_gradient(self, rect, top, bottom):
        x0, x1, y0, y1 = rect
        for y in range(y0, y1):
            t = (y1 - 1 - y) / max(1, y1 - y0 - 1)
            self.rows[y][x0:x1] = [blend(top, bottom, t)] * (x1 - x0)

    def bevel(self, rect, light, dark):
        """One-pixel frame: light along the top and left, dark along the
        bottom and right."""
        x0, x1, y0, y1 = rect
        for x in range(x0, x1):
            self.put(x, y1 - 1, light)
            self.put(x, y0, dark)
        for y in range(y0, y1):
            self.put(x0, y, light)
            self.put(x1 - 1, y, dark)

    def bmp_bytes(self):
        return bmp_bytes(self.rows)  # our rows run bottom-up, as BMP rows do


def draw_pad(atlas):
    """A raised pad with a ribbed grip in its middle."""
    x0, x1, y0, y1 = PAD
    atlas.vertical_gradient(PAD, (96, 96, 102), (46, 46, 52))
    atlas.bevel(PAD, (150, 150, 158), (20, 20, 24))
    atlas.bevel((x0 + 1, x1 - 1, y0 + 1, y1 - 1), (118, 118, 126), (34, 34, 38))
    middle = (y0 + y1) // 2
    for y in range(middle - 9, middle + 9, 3):
        for x in range(x0 + 4, x1 - 4):
            atlas.put(x, y + 1, scale(atlas.rows[y + 1][x], 1.45))
            atlas.put(x, y, scale(atlas.rows[y][x], 0.45))


def draw_bar(atlas, rect, top, bottom):
    """A glossy strip: gradient body, a highlight line under the top edge
    and a darker frame."""
    x0, x1, y0, y1 = rect
    atlas.vertical_gradient(rect, top, bottom)
    for x in range(x0 + 1, x1 - 1):
        atlas.put(x, y1 - 2, scale(top, 1.3))
    atlas.bevel(rect, scale(top, 1.15), scale(bottom, 0.5))


def draw_tab(atlas, rect):
    """A title piece with its two upper corners cut off."""
    x0, x1, y0, y1 = rect
    atlas.vertical_gradient(rect, (84, 84, 92), (36, 36, 42))
    atlas.bevel(rect, (130, 130, 140), (16, 16, 20))
    for x in (x0, x1 - 1):
        atlas.put(x, y1 - 1, BACKGROUND)


def draw_arrow_button(atlas, rect, pointing_left):
    """A small button with a triangle pointing left or right."""
    x0, x1, y0, y1 = rect
    atlas.vertical_gradient(rect, (104, 104, 112), (44, 44, 50))
    atlas.bevel(rect, (150, 150, 160), (18, 18, 22))
    middle = (y0 + y1) // 2
    for step in range(5):
        x = x0 + 4 + step if pointing_left else x1 - 5 - step
        for y in range(middle - step, middle + step + 1):
            atlas.put(x, y, (228, 228, 232))


def draw_title(atlas, rect, accent):
    """A title strip with an accent line along its bottom and a grip of
    vertical ridges at its right end."""
    x0, x1, y0, y1 = rect
    atlas.vertical_gradient(rect, (74, 74, 82), (30, 30, 36))
    atlas.bevel(rect, (120, 120, 130), (14, 14, 18))
    for x in range(x0 + 1, x1 - 1):
        atlas.put(x, y0 + 1, accent)
    for x in range(x1 - 16, x1 - 4, 3):
        for y in range(y0 + 4, y1 - 3):
            atlas.put(x, y, (140, 140, 150))
            atlas.put(x + 1, y, (20, 20, 24))


def draw(atlas):
    draw_pad(atlas)
    for rect, top, bottom in BARS:
        draw_bar(atlas, rect, top, bottom)
    draw_tab(atlas, TOPS["a"])
    draw_arrow_button(atlas, TOPS["b"], pointing_left=True)
    draw_arrow_button(atlas, TOPS["c"], pointing_left=False)
    draw_title(atlas, TOPS["d"], (153, 0, 0))
    draw_title(atlas, TOPS["e"], (190, 190, 190))


WIZARD_WIDTH = 116
WIZARD_HEIGHT = 260
DOME_CENTRE = (58, 150)
DOME_RADIUS = 50
PROJECTORS = [(22, 40), (58, 30), (94, 40)]
BEAM_COLOURS = [(200, 60, 50), (70, 170, 80), (60, 100, 210)]


def wizard_picture():
    """Rows (bottom first) of the wizard's side picture: a night-blue ground,
    a dome outline and three projectors whose beams meet on the dome."""
    rows = [[blend((10, 12, 30), (34, 40, 78), y / (WIZARD_HEIGHT - 1))] * WIZARD_WIDTH for y in range(WIZARD_HEIGHT)]
    cx, cy = DOME_CENTRE
    for x in range(WIZARD_WIDTH):
        for y in range(WIZARD_HEIGHT):
            distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if y >= cy and DOME_RADIUS - 2 <= distance <= DOME_RADIUS:
                rows[y][x] = (220, 220, 230)
    for (px, py), colour in zip(PROJECTORS, BEAM_COLOURS):
        for step in range(200):
            t = step / 199
            x = round(px + (cx - px) * t)
            y = round(py + (cy + DOME_RADIUS - 8 - py) * t)
            rows[y][x] = blend(rows[y][x], colour, 0.8)
        for x in range(px - 5, px + 6):
            for y in range(py - 4, py + 4):
                rows[y][x] = (150, 150, 160)
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "skin", "default.bmp")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    atlas = Atlas()
    draw(atlas)
    with open(target, "wb") as out:
        out.write(atlas.bmp_bytes())
    wizard = os.path.join(os.path.dirname(target), "recast", "ConfSmall.bmp")
    os.makedirs(os.path.dirname(wizard), exist_ok=True)
    with open(wizard, "wb") as out:
        out.write(bmp_bytes(wizard_picture()))


if __name__ == "__main__":
    main()
