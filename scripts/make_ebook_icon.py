#!/usr/bin/env python3
"""Writes resources/icons/ebook.ico, the viewer's own icon: a closed book.

The icon holds a 16x16 and a 32x32 image, each an uncompressed DIB of 8 bits
per pixel with a full 256-entry palette (the form the viewer stub's icon
resources take): 40-byte header, 1,024-byte palette, the colour bits and the
AND mask, rows bottom-up and padded to four bytes.

Usage: make_ebook_icon.py [OUTPUT]   (default: resources/icons/ebook.ico)
"""

import os
import struct
import sys

# Palette index -> (red, green, blue); index 0 is the transparent background.
PALETTE = [
    (0, 0, 0),        # 0 background (masked)
    (22, 36, 71),     # 1 outline
    (46, 84, 160),    # 2 cover
    (30, 58, 118),    # 3 spine
    (246, 240, 222),  # 4 pages
    (196, 186, 160),  # 5 page edges
    (232, 182, 58),   # 6 title band
    (120, 160, 220),  # 7 cover highlight
]

BACKGROUND, OUTLINE, COVER, SPINE, PAGES, EDGES, TITLE, HIGHLIGHT = range(8)


def book_pixel(x, y):
    """The colour of point (x, y) of the book drawn on a 32x32 grid."""
    # Pages: the block under and to the right of the cover (the book's thickness).
    if 8 <= x <= 27 and 6 <= y <= 29 and not (x <= 24 and y <= 26):
        if x == 27 or y == 29:
            return OUTLINE
        return EDGES if (x + y) % 3 == 0 else PAGES
    # Cover with its outline.
    if 5 <= x <= 24 and 3 <= y <= 26:
        if x in (5, 24) or y in (3, 26):
            return OUTLINE
        if x <= 8:
            return SPINE
        if 11 <= x <= 21 and 8 <= y <= 11:
            return TITLE
        if 12 <= x <= 20 and y in (14, 16):
            return HIGHLIGHT
        return COVER
    return BACKGROUND


def image(side):
    """One DIB of side x side pixels, sampling the 32x32 drawing."""
    step = 32 // side
    pixels = [[book_pixel(x * step + step // 2, y * step + step // 2) for x in range(side)]
              for y in range(side)]
    mask_stride = ((side + 31) // 32) * 4
    colour_stride = ((side * 8 + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        colour += bytes(row) + bytes(colour_stride - side)
        bits = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index == BACKGROUND:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 8, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    palette = bytearray()
    for index in range(256):
        red, green, blue = PALETTE[index] if index < len(PALETTE) else (0, 0, 0)
        palette += bytes((blue, green, red, 0))
    return header + bytes(palette) + bytes(colour) + bytes(mask)


def icon_file(sides):
    images = [image(side) for side in sides]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for side, data in zip(sides, images):
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "icons", "ebook.ico")
    data = icon_file([16, 32])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
