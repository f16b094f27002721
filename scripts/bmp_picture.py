"""What the artwork scripts share: colour blending and 24-bit BMP writing."""

import struct


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def bmp_bytes(rows_bottom_up):
    """A 24-bit BMP of (r, g, b) rows, the bottom row first as BMP stores them."""
    height = len(rows_bottom_up)
    width = len(rows_bottom_up[0])
    row_size = (width * 3 + 3) // 4 * 4
    image_size = row_size * height
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    rows = []
    for row in rows_bottom_up:
        data = b"".join(struct.pack("BBB", b, g, r) for r, g, b in row)
        rows.append(data + b"\0" * (row_size - len(data)))
    return header + info + b"".join(rows)
