#!/usr/bin/env python3
"""Writes the installer's icon: an open book, white pages on a deep red
square, at 16x16 and 32x32 in 16 colours with a transparency mask."""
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
    """A 16-colour bitmap with its transparency mask: the drawing uses only a
    few opaque colours, so this is as exact as 32-bit colour and much smaller."""
    pixels = [[pixel(x, y, size) for x in range(size)] for y in range(size)]
    colours = sorted({p[:3] for row in pixels for p in row if p[3]})
    assert len(colours) <= 15
    palette = [(0, 0, 0)] + colours  # index 0: transparent pixels
    index = {c: i for i, c in enumerate(palette)}
    xor_row = ((size * 4 + 31) // 32) * 4
    mask_row = ((size + 31) // 32) * 4
    xor, mask = b"", b""
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        nibbles = [index[p[:3]] if p[3] else 0 for p in pixels[y]]
        row = bytes((nibbles[x] << 4) | (nibbles[x + 1] if x + 1 < size else 0) for x in range(0, size, 2))
        xor += row.ljust(xor_row, b"\0")
        bits = 0
        for x, p in enumerate(pixels[y]):
            if not p[3]:
                bits |= 1 << (mask_row * 8 - 1 - x)
        mask += bits.to_bytes(mask_row, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    colour_table = b"".join(bytes((b, g, r, 0)) for b, g, r in palette).ljust(16 * 4, b"\0")
    return header + colour_table + xor + mask


def main(path):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
