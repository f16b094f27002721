#!/usr/bin/env python3
"""Draws the start-up picture resources/splash.bmp: the program's name in
block letters on a dark gradient, written as an uncompressed 24-bit BMP."""
import os
import struct
import sys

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


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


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


def bmp_bytes(pixels):
    row_size = (WIDTH * 3 + 3) // 4 * 4
    image_size = row_size * HEIGHT
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    rows = []
    for row in reversed(pixels):  # BMP rows run bottom-up
        data = b"".join(struct.pack("BBB", b, g, r) for r, g, b in row)
        rows.append(data + b"\0" * (row_size - len(data)))
    return header + info + b"".join(rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "splash.bmp")
    with open(target, "wb") as out:
        out.write(bmp_bytes(draw("Quorvelle")))


if __name__ == "__main__":
    main()
