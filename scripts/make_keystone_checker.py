#!/usr/bin/env python3
"""Draws the keystone helper picture resources/skin/keystone/256/checker.png
that a keystone surface can show instead of the output while projectors are
lined up: a 256 x 256 board of 8 x 8 squares, white and dark blue, with a red
square in the bottom left corner so that turns and mirrors show. Everything is
drawn here; the output is the same on every run."""
import os

from png_picture import png_bytes

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "skin", "keystone", "256", "checker.png")
SIDE = 256
SQUARES = 8
LIGHT = (255, 255, 255)
DARK = (20, 40, 120)
MARK = (220, 30, 30)


def colour_at(x, y_from_bottom):
    column, row = x * SQUARES // SIDE, y_from_bottom * SQUARES // SIDE
    if column == 0 and row == 0:
        return MARK
    return LIGHT if (column + row) % 2 else DARK


def main():
    rows = [[colour_at(x, SIDE - 1 - y) for x in range(SIDE)] for y in range(SIDE)]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as picture:
        picture.write(png_bytes(rows))


if __name__ == "__main__":
    main()
