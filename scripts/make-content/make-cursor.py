#!/usr/bin/env python3
"""Writes browser/package/Hand.cur: a 32x32 pointing-hand cursor.

The file is a Windows cursor: an ICONDIR of type 2 with one entry whose
planes/bit-count fields carry the hot spot, followed by a DIB image
(BITMAPINFOHEADER with doubled height, 32-bit BGRA colour bitmap, 1-bit
AND mask), both stored bottom-up. Standard library only.

Usage: python3 scripts/make-content/make-cursor.py [output-path]
"""
import math
import os
import struct
import sys

SIZE = 32
HOT_SPOT = (10, 0)  # top of the index finger's outline

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def capsule(x0, x1, top, bottom):
    """Finger: columns x0..x1, rows top..bottom, with the top corners cut."""
    cells = set()
    for y in range(top, bottom + 1):
        for x in range(x0, x1 + 1):
            if y == top and x in (x0, x1):
                continue
            cells.add((x, y))
    return cells


def near_segment(ax, ay, bx, by, radius):
    """Cells whose centres lie within radius of the segment a-b."""
    cells = set()
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            if math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= radius:
                cells.add((x, y))
    return cells


def hand_shape():
    """Returns (interior cells, extra outline cells)."""
    inside = set()
    inside |= capsule(7, 10, 1, 16)    # index finger, pointing up
    inside |= capsule(12, 14, 8, 16)   # middle finger
    inside |= capsule(16, 18, 9, 16)   # ring finger
    inside |= capsule(20, 22, 11, 17)  # little finger
    for y in range(16, 28):            # palm, narrowing towards the wrist
        cut = 0 if y < 24 else y - 23
        for x in range(7 + cut, 23 - cut // 2):
            inside.add((x, y))
    inside |= near_segment(3, 13.5, 7, 19.5, 1.7)  # thumb
    lines = {(11, 16), (15, 16), (19, 16), (15, 17), (19, 17), (11, 17)}  # knuckle creases
    shift = 2  # keeps the thumb's outline off the left edge
    return ({(x + shift, y) for (x, y) in inside - lines},
            {(x + shift, y) for (x, y) in lines})


def render():
    inside, lines = hand_shape()
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    for (x, y) in inside:
        pixels[y][x] = WHITE
    for y in range(SIZE):
        for x in range(SIZE):
            if (x, y) in inside:
                continue
            touching = any((x + dx, y + dy) in inside
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy)
            if touching or (x, y) in lines:
                pixels[y][x] = BLACK
    return pixels


def cursor_bytes(pixels, hot_spot):
    width = height = SIZE
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for y in reversed(range(height)):  # DIB rows run bottom-up
        row_bits = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = pixels[y][x]
            colour += bytes((b, g, r, a))
            if a == 0:  # AND bit 1 = screen shows through
                row_bits[x // 8] |= 0x80 >> (x % 8)
        mask += row_bits
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + bytes(colour) + bytes(mask)
    icondir = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', width, height, 0, 0,
                        hot_spot[0], hot_spot[1], len(image), 6 + 16)
    return icondir + entry + image


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'browser', 'package', 'Hand.cur')
    pixels = render()
    assert pixels[HOT_SPOT[1]][HOT_SPOT[0]] == BLACK, 'hot spot must lie on the fingertip'
    data = cursor_bytes(pixels, HOT_SPOT)
    with open(target, 'wb') as f:
        f.write(data)
    if '--show' in sys.argv:
        for row in pixels:
            print(''.join('#' if p == BLACK else 'o' if p == WHITE else '.' for p in row))
    print(f'{target}: {len(data)} bytes, hot spot {HOT_SPOT}')


if __name__ == '__main__':
    main()
