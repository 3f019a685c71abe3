#!/usr/bin/env python3
"""Draws the sample book's pictures (PNG) and writes its small PDF.

Standard library only, so the sample book can be rebuilt anywhere:
    python3 scripts/make_sample_media.py examples/sample-book
"""
import math
import sys
from pathlib import Path

from pngwrite import png


def lighthouse(x, y):
    w, h = 240, 180
    sky = (int(20 + 60 * y / h), int(30 + 80 * y / h), int(80 + 100 * y / h))
    if y > 140:  # sea with ripples
        return (10, 40 + (x + y * 3) % 20, 90)
    cx = w // 2
    half = 10 + (y - 40) * 14 // 100 if y >= 40 else 0
    if 40 <= y <= 140 and abs(x - cx) <= half:
        band = ((y - 40) // 20) % 2
        return (200, 30, 30) if band == 0 else (240, 240, 230)
    if 25 <= y < 40 and abs(x - cx) <= 12:
        return (255, 230, 120)  # the lamp room
    # beam of light to the right
    if x > cx and abs((y - 32) - (x - cx) * 0.15) < (x - cx) * 0.08:
        return (250, 240, 170)
    return sky


def tide_chart(x, y):
    w, h = 300, 120
    level = h / 2 - 40 * math.sin(2 * math.pi * x / (w / 2))
    if abs(y - level) < 2:
        return (20, 80, 160)
    if y % 30 == 0 or x % 50 == 0:
        return (210, 210, 210)
    return (250, 250, 245) if y < level else (200, 225, 245)


def star_map(x, y):
    seed = (x * 7919 + y * 104729) % 997
    if seed < 3:
        return (255, 255, 220)
    return (5, 10, 35)


def pdf(path, lines):
    """Writes a one-page PDF with the given lines of text in Helvetica."""
    text = "BT /F1 14 Tf 72 720 Td 18 TL\n"
    for line in lines:
        escaped = line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        text += "(%s) Tj T*\n" % escaped
    text += "ET"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    Path(path).write_bytes(out)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "examples/sample-book")
    png(root / "chapter1/images/lighthouse.png", 240, 180, lighthouse)
    png(root / "chapter2/tide-chart.png", 300, 120, tide_chart)
    png(root / "chapter3/star-map.png", 200, 120, star_map)
    pdf(root / "appendix/keepers-log.pdf", [
        "Keeper's Log - Gull Point Light",
        "",
        "14 March. Wind NE, force 6. Lamp lit at 18:02, trimmed at 22:00 and 02:00.",
        "15 March. Fog from 04:10. Fog signal sounded for five hours.",
        "16 March. Clear. Lens cleaned, brass polished, oil store counted: 41 gallons.",
        "17 March. Supply boat delayed by swell. Bread baked at the station.",
    ])


if __name__ == "__main__":
    main()
