#!/usr/bin/env python3
"""Compares a 32x32 PNG with the 32x32 image of an .ico, pixel by pixel.

Usage: same_icon.py ICON.png ICON.ico
       same_icon.py --side N ICON.png
Exits 0 when every opaque pixel of the icon has the PNG's colour and every
masked one is transparent in the PNG; prints the first difference otherwise.
With --side, checks only that the PNG is N by N pixels and decodes.
"""

import struct
import sys
import zlib


def png_rgba(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), "expected 8-bit RGBA, not interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prior = line
    return rows


def ico_rgba(path, side):
    data = open(path, "rb").read()
    _, _, count = struct.unpack("<HHH", data[:6])
    for n in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * n:22 + 16 * n])
        if w == side and bits == 8:
            dib = data[offset:offset + size]
            palette = dib[40:40 + 1024]
            colour_stride, mask_stride = (side * 8 + 31) // 32 * 4, (side + 31) // 32 * 4
            colour, mask = dib[1064:1064 + colour_stride * side], dib[1064 + colour_stride * side:]
            rows = []
            for y in reversed(range(side)):  # stored bottom-up
                row = []
                for x in range(side):
                    if mask[y * mask_stride + x // 8] & (0x80 >> (x % 8)):
                        row.append(None)
                    else:
                        i = colour[y * colour_stride + x] * 4
                        row.append((palette[i + 2], palette[i + 1], palette[i], 255))
                rows.append(row)
            return rows
    raise SystemExit(f"{path}: no {side}x{side} 8-bit image")


def main():
    if sys.argv[1] == "--side":
        side, png = int(sys.argv[2]), png_rgba(sys.argv[3])
        if len(png) != side or len(png[0]) != side:
            raise SystemExit(f"{sys.argv[3]}: {len(png[0])}x{len(png)}, not {side}x{side}")
        return
    png, ico = png_rgba(sys.argv[1]), ico_rgba(sys.argv[2], 32)
    assert len(png) == 32 and len(png[0]) == 32, "the PNG is not 32x32"
    for y in range(32):
        for x in range(32):
            want, got = ico[y][x], png[y][x]
            if (want is None and got[3] != 0) or (want is not None and got != want):
                raise SystemExit(f"pixel ({x}, {y}): icon {want}, PNG {got}")


if __name__ == "__main__":
    main()
