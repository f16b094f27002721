"""What the scripts that write PNG pictures share: 8-bit RGB PNG writing."""

import os
import struct
import zlib


def png_bytes(rows_top_down):
    """An 8-bit RGB PNG of (r, g, b) rows, the top row first."""
    height = len(rows_top_down)
    width = len(rows_top_down[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows_top_down)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(path, width, height, pixel):
    """Writes the PNG of width x height whose colour at (x, y), y from the top,
    is pixel(x, y); makes the folder when missing."""
    rows = [[pixel(x, y) for x in range(width)] for y in range(height)]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png_bytes(rows))
