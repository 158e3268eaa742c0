#!/usr/bin/env python3
"""Writes the installer's icon: an open book, white pages on a deep red
square, at 16x16 and 32x32 in 32-bit colour with alpha."""
import struct
import sys


def pixel(x, y, size):
    """BGRA of one pixel; (0, 0) is the top left corner."""
    u, v = x / size, y / size
    inside = 0.06 <= u <= 0.94 and 0.06 <= v <= 0.94
    if not inside:
        return (0, 0, 0, 0)
    left_page = 0.16 <= u < 0.49 and 0.26 <= v <= 0.78 - 0.1 * (0.49 - u)
    right_page = 0.51 < u <= 0.84 and 0.26 <= v <= 0.78 - 0.1 * (u - 0.51)
    spine = 0.49 <= u <= 0.51 and 0.26 <= v <= 0.80
    if spine:
        return (40, 40, 60, 255)
    if left_page or right_page:
        # faint lines of text on the pages
        line = int(v * size) % 3 == 0 and 0.32 < v < 0.70 and (0.2 < u < 0.45 or 0.55 < u < 0.8)
        return (150, 150, 150, 255) if line and size >= 32 else (250, 250, 245, 255)
    return (40, 30, 170, 255)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        rows.append(b"".join(bytes(pixel(x, y, size)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\0" * (mask_row * size)  # transparency comes from the alpha channel
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
