#!/usr/bin/env python3
"""Draws the wizard's side picture (PNG): an open book under a quill on a
dusk-blue ground. Standard library only:
    python3 scripts/make_wizard_art.py resources/compiler/side_picture.png
"""
import math
import sys

from pngwrite import png

WIDTH, HEIGHT = 164, 312


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def side_picture(x, y):
    top, bottom = (24, 42, 94), (38, 128, 140)
    colour = mix(top, bottom, y / HEIGHT)
    # A few stars in the upper part.
    if y < 120 and (x * 7 + y * 13) % 211 == 0:
        return (230, 236, 255)
    cx, base = WIDTH / 2, 236
    # The open book: two pages that rise from the spine.
    dx = x - cx
    if abs(dx) <= 60:
        lift = 14 * (1 - (abs(dx) / 60) ** 2)
        page_top = base - 46 - lift
        page_bottom = base - lift * 0.4
        if page_top <= y <= page_bottom:
            if abs(dx) < 1.5:
                return (120, 90, 60)
            shade = 250 - int(abs(dx) * 0.5)
            # Lines of text on the pages.
            if 8 < abs(dx) < 52 and int(y - page_top) % 7 == 3 and y < page_bottom - 6:
                return (150, 160, 180)
            return (shade, shade - 6, shade - 22)
        if page_bottom < y <= page_bottom + 5:
            return (132, 52, 40)  # the cover under the pages
    # The quill: a feather leaning over the right page.
    qx, qy = cx + 18, 92  # tip of the feather's top
    tx, ty = cx + 2, 204  # the nib
    length = math.hypot(tx - qx, ty - qy)
    ux, uy = (tx - qx) / length, (ty - qy) / length
    along = (x - qx) * ux + (y - qy) * uy
    across = -(x - qx) * uy + (y - qy) * ux
    if 0 <= along <= length:
        t = along / length
        vane = 16 * math.sin(math.pi * min(1.0, t / 0.8)) if t < 0.8 else 0
        if abs(across) < 1.2:
            return (250, 246, 230)
        if t < 0.8 and abs(across) < vane:
            barb = (int(along + abs(across) * 1.6) % 5) == 0
            return (206, 214, 236) if barb else (240, 244, 252)
    return colour


if __name__ == "__main__":
    png(sys.argv[1], WIDTH, HEIGHT, side_picture)
