#!/usr/bin/env python3
"""Draw the small marks that skins may use: arrows for drop-down lists and spin boxes, and the
check mark of check boxes, each in a few colours, as 10 x 10 RGBA PNG files.

Only the Python standard library is used: 4x4 supersampling for smooth edges and a PNG writer
built on zlib and struct. The files are written next to this script:

    python3 skins/marks/make_marks.py

A skin names them as resources of the skin engine, e.g.
    QComboBox::down-arrow { image: url(:/skins/arrow-down-dark.png); }
"""

import os
import struct
import zlib

SIZE = 10
SAMPLES = 4
COLOURS = {"dark": "#333333", "light": "#e3e6ea", "white": "#ffffff"}


def triangle(a, b, c):
    def inside(x, y):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        s1, s2, s3 = side(a, b), side(b, c), side(c, a)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def stroke(points, width):
    """A polyline of the given width with round joins."""
    half = width / 2.0

    def near(x, y, p, q):
        dx, dy = q[0] - p[0], q[1] - p[1]
        t = max(0.0, min(1.0, ((x - p[0]) * dx + (y - p[1]) * dy) / (dx * dx + dy * dy)))
        ex, ey = p[0] + t * dx - x, p[1] + t * dy - y
        return ex * ex + ey * ey <= half * half

    def inside(x, y):
        return any(near(x, y, p, q) for p, q in zip(points, points[1:]))
    return inside


SHAPES = {
    "arrow-down": triangle((1.5, 3.0), (8.5, 3.0), (5.0, 7.0)),
    "arrow-up": triangle((1.5, 7.0), (8.5, 7.0), (5.0, 3.0)),
    "check": stroke([(1.8, 5.2), (4.0, 7.4), (8.3, 2.6)], 1.9),
}


def coverage(shape):
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            hits = sum(shape(i + (a + 0.5) / SAMPLES, j + (b + 0.5) / SAMPLES)
                       for a in range(SAMPLES) for b in range(SAMPLES))
            row.append(hits / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def png(rows, colour):
    r, g, b = (int(colour[k:k + 2], 16) for k in (1, 3, 5))
    raw = b"".join(b"\0" + b"".join(bytes((r, g, b, round(255 * a))) for a in row)
                   for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, shape in SHAPES.items():
        rows = coverage(shape)
        for tone, colour in COLOURS.items():
            with open(os.path.join(here, f"{name}-{tone}.png"), "wb") as out:
                out.write(png(rows, colour))


if __name__ == "__main__":
    main()
