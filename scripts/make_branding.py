#!/usr/bin/env python3
"""Draws the branding picture resources/skin/branding/solvane/solvane_runtime.png
that the editor shows on its live-editor tab when branding is switched on: a
512 x 152 banner, a rising sun over a dusk gradient beside the word SOLVANE in
block letters. Everything is drawn here; the output is the same on every run."""
import math
import os

from png_picture import write_png

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "skin", "branding", "solvane", "solvane_runtime.png")
WIDTH, HEIGHT = 512, 152

# Letters on a 5 x 7 grid, the top row first.
GLYPHS = {
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
}
WORD = "SOLVANE"
CELL = 8  # pixels per grid square of a letter
WORD_LEFT, WORD_TOP = 170, 48
SUN = (84, 112, 58)  # centre x, centre y, radius


def mix(a, b, t):
    return tuple(max(0, min(255, round(x + (y - x) * t))) for x, y in zip(a, b))


def letter_at(x, y):
    """Whether the pixel lies on a stroke of the word."""
    column, row = (x - WORD_LEFT) // CELL, (y - WORD_TOP) // CELL
    index, column = divmod(column, 6)  # five squares and a gap per letter
    if x < WORD_LEFT or y < WORD_TOP or row >= 7 or index >= len(WORD) or column >= 5:
        return False
    return GLYPHS[WORD[index]][row][column] == "1"


def pixel(x, y):
    sky = mix((24, 20, 64), (236, 120, 60), y / (HEIGHT - 1))
    cx, cy, radius = SUN
    distance = math.hypot(x - cx, y - cy)
    if distance < radius and y < cy:
        colour = mix((255, 236, 150), (255, 150, 60), distance / radius)
        # Bands cut into the lower half of the sun.
        if y > cy - radius / 2 and (cy - y) % 10 < 3:
            colour = sky
    else:
        colour = mix(sky, (255, 200, 120), max(0.0, 1 - (distance - radius) / 40) * 0.5)
    if y >= cy:
        colour = mix((30, 24, 52), colour, 0.35)
    if letter_at(x, y):
        colour = (250, 246, 236)
    return colour


def main():
    write_png(OUT, WIDTH, HEIGHT, pixel)


if __name__ == "__main__":
    main()
