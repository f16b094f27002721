#!/usr/bin/env python3
"""Draws the start-up picture resources/splash.bmp: the program's name in
block letters on a dark gradient, written as an uncompressed 24-bit BMP."""
import os
import sys

from bmp_picture import blend, bmp_bytes

WIDTH, HEIGHT = 480, 270
SCALE = 8  # screen pixels per glyph cell

# 5 x 7 glyphs, top row first.
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "v": ["00000", "00000", "10001", "10001", "10001", "01010", "00100"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
}

BACKGROUND_TOP = (34, 30, 40)
BACKGROUND_BOTTOM = (8, 8, 12)
LETTERS = (235, 235, 235)
ACCENT = (153, 0, 0)


def draw(title):
    # pixels[y][x] with y counted from the top
    pixels = [[blend(BACKGROUND_TOP, BACKGROUND_BOTTOM, y / (HEIGHT - 1))] * WIDTH
              for y in range(HEIGHT)]
    advance = 6 * SCALE
    text_width = len(title) * advance - SCALE
    left = (WIDTH - text_width) // 2
    top = (HEIGHT - 7 * SCALE) // 2 - SCALE
    for index, letter in enumerate(title):
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit != "1":
                    continue
                x0 = left + index * advance + column * SCALE
                y0 = top + row * SCALE
                for y in range(y0, y0 + SCALE):
                    pixels[y][x0:x0 + SCALE] = [LETTERS] * SCALE
    bar_top = top + 7 * SCALE + 2 * SCALE
    for y in range(bar_top, bar_top + 4):
        pixels[y][left:left + text_width] = [ACCENT] * text_width
    return pixels


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "splash.bmp")
    with open(target, "wb") as out:
        out.write(bmp_bytes(list(reversed(draw("Quorvelle")))))  # BMP rows run bottom-up


if __name__ == "__main__":
    main()
