#!/usr/bin/env python3
"""Draws the program icon (a battery with a green charge) into resources/zorvane.ico.

Five images, 16 to 256 pixels; the small ones as 32-bit DIBs, the largest as PNG,
as Windows expects in an icon group.
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)


def draw(size):
    """Returns rows of (r, g, b, a) pixels, top row first."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    s = size / 16.0

    def rect(x0, y0, x1, y1, colour):
        for y in range(int(round(y0 * s)), int(round(y1 * s))):
            for x in range(int(round(x0 * s)), int(round(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = colour

    outline = (40, 44, 52, 255)
    body = (250, 250, 250, 255)
    charge = (46, 170, 80, 255)
    rect(1, 4, 14, 13, outline)      # case
    rect(14, 6.5, 15.5, 10.5, outline)  # terminal
    rect(2, 5, 13, 12, body)
    rect(3, 6, 10, 11, charge)       # about two thirds full
    return px


def dib(size, px):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''.join(bytes(b for (r, g, b_, a) in reversed_row for b in (b_, g, r, a))
                    for reversed_row in reversed(px))
    mask_stride = ((size + 31) // 32) * 4
    return header + rows + b'\0' * (mask_stride * size)


def png(size, px):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def main(out):
    images = [(s, png(s, draw(s)) if s >= 256 else dib(s, draw(s))) for s in SIZES]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, blob in images:
        data += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b''.join(blob for _, blob in images)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/zorvane.ico')
