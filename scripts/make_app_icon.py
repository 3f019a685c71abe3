#!/usr/bin/env python3
"""Writes the desktop's application icon: the viewer's closed book as SVG.

The picture is the one scripts/make_ebook_icon.py draws for the e-book's
window icon, on the same 32x32 grid: one path per colour, each row's runs of
that colour as unit-high rectangles, so that the SVG rendered at 32x32 gives
back the icon's pixels exactly. With --png, the PNG sizes the desktop uses are
rendered from it with rsvg-convert.

Usage: make_app_icon.py [--png] [DATA_ICONS_DIR]   (default: data/icons)
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_ebook_icon as book  # noqa: E402

APP_ID = "org.quillbind.Quillbind"
PNG_SIDES = [16, 24, 32, 48, 64, 128, 256]


def svg_text():
    paths = {}
    for y in range(32):
        x = 0
        while x < 32:
            colour = book.book_pixel(x, y)
            run = 1
            while x + run < 32 and book.book_pixel(x + run, y) == colour:
                run += 1
            if colour != book.BACKGROUND:
                paths.setdefault(colour, []).append(f"M{x} {y}h{run}v1h-{run}z")
            x += run
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32"'
        ' shape-rendering="crispEdges">',
        "  <title>Quillbind</title>",
    ]
    for colour in sorted(paths):
        red, green, blue = book.PALETTE[colour]
        lines.append(f'  <path fill="#{red:02x}{green:02x}{blue:02x}" d="{"".join(paths[colour])}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--png"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = args[0] if args else os.path.join(root, "data", "icons")
    svg = os.path.join(out_dir, "scalable", APP_ID + ".svg")
    os.makedirs(os.path.dirname(svg), exist_ok=True)
    with open(svg, "w", encoding="utf-8") as out:
        out.write(svg_text())
    print(svg)
    if "--png" in sys.argv:
        for side in PNG_SIDES:
            png = os.path.join(out_dir, f"{side}x{side}", APP_ID + ".png")
            os.makedirs(os.path.dirname(png), exist_ok=True)
            subprocess.run(["rsvg-convert", "-w", str(side), "-h", str(side), "-o", png, svg],
                           check=True)
            print(png)


if __name__ == "__main__":
    main()
