#!/usr/bin/env python3
"""Draws the program's icon desktop/quorvelle.png, which its desktop entry
names: 256 x 256, a warped projection surface over a dusk gradient, its
pivots marked at the corners. Everything is drawn here; the output is the same
on every run."""
import os

from png_picture import write_png

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "desktop", "quorvelle.png")
SIZE = 256
# The surface's corners, clockwise from the top left: a keystoned quad.
CORNERS = [(44, 60), (214, 38), (226, 212), (30, 190)]
PIVOT = 9  # half the side of a pivot mark


def mix(a, b, t):
    return tuple(max(0, min(255, round(x + (y - x) * t))) for x, y in zip(a, b))


def side(p, a, b):
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])


def inside(x, y):
    """Whether the pixel lies inside the surface (corners clockwise on screen)."""
    return all(side((x, y), CORNERS[i], CORNERS[(i + 1) % 4]) >= 0 for i in range(4))


def on_pivot(x, y):
    return any(abs(x - cx) <= PIVOT and abs(y - cy) <= PIVOT for cx, cy in CORNERS)


def pixel(x, y):
    colour = mix((20, 16, 52), (70, 28, 90), (x + y) / (2 * SIZE))
    if inside(x, y):
        # The picture on the surface: warm bands rising to the top right.
        band = ((x - y) // 18) % 2
        colour = mix((255, 170, 70), (240, 80, 120), (x + (SIZE - y)) / (2 * SIZE))
        if band:
            colour = mix(colour, (255, 236, 170), 0.35)
    if on_pivot(x, y):
        inner = any(abs(x - cx) <= PIVOT - 3 and abs(y - cy) <= PIVOT - 3 for cx, cy in CORNERS)
        colour = (30, 24, 60) if inner else (250, 246, 236)
    return colour


def main():
    write_png(OUT, SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
