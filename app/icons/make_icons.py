#!/usr/bin/env python3
"""Draw Quillmere's tool bar, menu and program icons as RGBA PNG files.

Only the Python standard library is used: a tiny shape rasteriser with 4x4
supersampling for smooth edges, and a PNG writer built on zlib and struct.
Run it from anywhere; the PNG files are written next to this script:

    python3 app/icons/make_icons.py

The output is deterministic, so running it again gives identical files.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Palette

BLUE = "#2b5797"
TEAL = "#1e9e8f"
ORANGE = "#e8833a"
RED = "#c0392b"
DARK = "#333333"
LIGHT = "#dddddd"
WHITE = "#ffffff"
PAPER = "#f6f8fb"   # logo background: a very light blue-grey
WOOD = "#f3dfbf"    # the painter's palette board


def rgba(color, alpha=1.0):
    """'#rrggbb' -> (r, g, b, a) with components in 0..1."""
    c = color.lstrip("#")
    return (int(c[0:2], 16) / 255.0, int(c[2:4], 16) / 255.0,
            int(c[4:6], 16) / 255.0, alpha)


# ---------------------------------------------------------------------------
# Shapes: each one answers "is this point inside?" and knows its bounding box.
# Coordinates are in pixels; pixel (i, j) covers [i, i+1] x [j, j+1].

class Shape:
    def contains(self, x, y):
        raise NotImplementedError

    def bbox(self):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __sub__(self, other):
        return Difference(self, other)

    def __and__(self, other):
        return Intersection(self, other)


class Union(Shape):
    def __init__(self, *parts):
        self.parts = parts

    def contains(self, x, y):
        return any(p.contains(x, y) for p in self.parts)

    def bbox(self):
        boxes = [p.bbox() for p in self.parts]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Difference(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def contains(self, x, y):
        return self.a.contains(x, y) and not self.b.contains(x, y)

    def bbox(self):
        return self.a.bbox()


class Intersection(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def contains(self, x, y):
        return self.a.contains(x, y) and self.b.contains(x, y)

    def bbox(self):
        a, b = self.a.bbox(), self.b.bbox()
        return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


class Rect(Shape):
    """Axis-aligned rectangle from (x0, y0) to (x1, y1), optional corner radius."""

    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(radius, (x1 - x0) / 2.0, (y1 - y0) / 2.0)

    def contains(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        r = self.r
        if r <= 0:
            return True
        cx = min(max(x, self.x0 + r), self.x1 - r)
        cy = min(max(y, self.y0 + r), self.y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def bbox(self):
        return (self.x0, self.y0, self.x1, self.y1)


def frame(x0, y0, x1, y1, width, radius=0.0):
    """Rectangle outline of the given line width, drawn inside the box."""
    inner_r = max(0.0, radius - width)
    return Rect(x0, y0, x1, y1, radius) - Rect(x0 + width, y0 + width,
                                               x1 - width, y1 - width, inner_r)


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry=None):
        self.cx, self.cy, self.rx = cx, cy, rx
        self.ry = rx if ry is None else ry

    def contains(self, x, y):
        dx = (x - self.cx) / self.rx
        dy = (y - self.cy) / self.ry
        return dx * dx + dy * dy <= 1.0

    def bbox(self):
        return (self.cx - self.rx, self.cy - self.ry, self.cx + self.rx, self.cy + self.ry)


def Circle(cx, cy, r):
    return Ellipse(cx, cy, r, r)


def ellipse_ring(cx, cy, rx, ry, width):
    """Elliptical outline of the given width, centred on the (rx, ry) ellipse."""
    h = width / 2.0
    return Ellipse(cx, cy, rx + h, ry + h) - Ellipse(cx, cy, rx - h, ry - h)


class Ring(Shape):
    """Annulus between r_in and r_out, optionally only the arc from a0 to a1.

    Angles are in degrees, clockwise on screen, 0 pointing right and 90 down;
    the arc runs clockwise from a0 to a1.
    """

    def __init__(self, cx, cy, r_out, r_in, a0=None, a1=None):
        self.cx, self.cy, self.r_out, self.r_in = cx, cy, r_out, r_in
        self.a0, self.a1 = a0, a1

    def contains(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        d2 = dx * dx + dy * dy
        if not (self.r_in * self.r_in <= d2 <= self.r_out * self.r_out):
            return False
        if self.a0 is None:
            return True
        a = math.degrees(math.atan2(dy, dx))
        return (a - self.a0) % 360.0 <= (self.a1 - self.a0) % 360.0

    def bbox(self):
        r = self.r_out
        return (self.cx - r, self.cy - r, self.cx + r, self.cy + r)


class Line(Shape):
    """Thick segment with round caps (or butt caps)."""

    def __init__(self, x0, y0, x1, y1, width, cap="round"):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.h = width / 2.0
        self.cap = cap
        dx, dy = x1 - x0, y1 - y0
        self.len2 = dx * dx + dy * dy

    def contains(self, x, y):
        dx, dy = self.x1 - self.x0, self.y1 - self.y0
        t = ((x - self.x0) * dx + (y - self.y0) * dy) / self.len2
        if self.cap == "butt" and (t < 0.0 or t > 1.0):
            return False
        t = min(1.0, max(0.0, t))
        px, py = self.x0 + t * dx - x, self.y0 + t * dy - y
        return px * px + py * py <= self.h * self.h

    def bbox(self):
        h = self.h
        return (min(self.x0, self.x1) - h, min(self.y0, self.y1) - h,
                max(self.x0, self.x1) + h, max(self.y0, self.y1) + h)


def polyline(points, width):
    return Union(*[Line(a[0], a[1], b[0], b[1], width)
                   for a, b in zip(points, points[1:])])


class Polygon(Shape):
    """Filled polygon, non-zero winding rule."""

    def __init__(self, points):
        self.pts = list(points)

    def contains(self, x, y):
        wn = 0
        pts = self.pts
        for i in range(len(pts)):
            x0, y0 = pts[i]
            x1, y1 = pts[(i + 1) % len(pts)]
            side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)
            if y0 <= y:
                if y1 > y and side > 0:
                    wn += 1
            elif y1 <= y and side < 0:
                wn -= 1
        return wn != 0

    def bbox(self):
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        return (min(xs), min(ys), max(xs), max(ys))


class Gear(Shape):
    """Gear wheel: a disc of radius body with n straight-sided teeth."""

    def __init__(self, cx, cy, body, outer, n, base_half, tip_half, phase=0.0):
        self.cx, self.cy, self.body, self.outer, self.n = cx, cy, body, outer, n
        self.base_half, self.tip_half, self.phase = base_half, tip_half, phase

    def contains(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        r = math.hypot(dx, dy)
        if r <= self.body:
            return True
        if r > self.outer:
            return False
        step = 2 * math.pi / self.n
        a = math.atan2(dy, dx) - math.radians(self.phase)
        k = round(a / step)
        da = a - k * step
        along = r * math.cos(da)
        across = abs(r * math.sin(da))
        if along > self.outer:
            return False
        t = (along - self.body) / (self.outer - self.body)
        t = min(1.0, max(0.0, t))
        return across <= self.base_half + (self.tip_half - self.base_half) * t

    def bbox(self):
        r = self.outer
        return (self.cx - r, self.cy - r, self.cx + r, self.cy + r)


def star(cx, cy, r_out, r_in, points=4, phase=-90.0):
    """Pointed star (a 'sparkle' with 4 points by default)."""
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(phase + i * 180.0 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return Polygon(pts)


# ---------------------------------------------------------------------------
# Canvas with premultiplied-alpha compositing

SS = 4  # supersampling: SS x SS samples per pixel
_OFFSETS = [(i + 0.5) / SS for i in range(SS)]


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        # premultiplied r, g, b, a per pixel
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def _coverage(self, shape):
        bx0, by0, bx1, by1 = shape.bbox()
        x0 = max(0, int(math.floor(bx0)))
        y0 = max(0, int(math.floor(by0)))
        x1 = min(self.w, int(math.ceil(bx1)))
        y1 = min(self.h, int(math.ceil(by1)))
        full = SS * SS
        for py in range(y0, y1):
            for px in range(x0, x1):
                n = 0
                for oy in _OFFSETS:
                    for ox in _OFFSETS:
                        if shape.contains(px + ox, py + oy):
                            n += 1
                if n:
                    yield py * self.w + px, n / full

    def draw(self, shape, color, alpha=1.0):
        """Paint shape with a colour ('source over')."""
        r, g, b, a = rgba(color, alpha)
        for i, cov in self._coverage(shape):
            sa = a * cov
            p = self.px[i]
            k = 1.0 - sa
            p[0] = r * sa + p[0] * k
            p[1] = g * sa + p[1] * k
            p[2] = b * sa + p[2] * k
            p[3] = sa + p[3] * k

    def erase(self, shape):
        """Make shape transparent again ('destination out')."""
        for i, cov in self._coverage(shape):
            p = self.px[i]
            k = 1.0 - cov
            p[0] *= k
            p[1] *= k
            p[2] *= k
            p[3] *= k

    def rgba_bytes(self):
        """Straight-alpha RGBA rows, 8 bits per channel."""
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a <= 1e-6:
                    row += b"\x00\x00\x00\x00"
                    continue
                row += bytes((_byte(r / a), _byte(g / a), _byte(b / a), _byte(a)))
            rows.append(bytes(row))
        return rows

    def save(self, path):
        write_png(path, self.w, self.h, self.rgba_bytes())


def _byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def write_png(path, width, height, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# 5x7 pixel font for the program icon and the logo ('#' = ink)

GLYPHS = {
    "Q": [".###.",
          "#...#",
          "#...#",
          "#...#",
          "#.#.#",
          "#..#.",
          ".##.#"],
    "u": [".....",
          ".....",
          "#...#",
          "#...#",
          "#...#",
          "#..##",
          ".##.#"],
    "i": [".#.",
          "...",
          "##.",
          ".#.",
          ".#.",
          ".#.",
          "###"],
    "l": ["##.",
          ".#.",
          ".#.",
          ".#.",
          ".#.",
          ".#.",
          "###"],
    "m": [".....",
          ".....",
          "##.#.",
          "#.#.#",
          "#.#.#",
          "#.#.#",
          "#.#.#"],
    "e": [".....",
          ".....",
          ".###.",
          "#...#",
          "#####",
          "#....",
          ".###."],
    "r": [".....",
          ".....",
          "#.##.",
          "##..#",
          "#....",
          "#....",
          "#...."],
    "A": [".###.",
          "#...#",
          "#...#",
          "#####",
          "#...#",
          "#...#",
          "#...#"],
}


def pixel_glyph(canvas, rows, x0, y0, pitch, size, color, radius=0.0, accent=None):
    """Draw a glyph as small squares; accent maps (col, row) -> other colour."""
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch != "#":
                continue
            x, y = x0 + i * pitch, y0 + j * pitch
            c = (accent or {}).get((i, j), color)
            canvas.draw(Rect(x, y, x + size, y + size, radius), c)


# ---------------------------------------------------------------------------
# The icons

def icon_skins():
    """Painter's palette with four paint dabs and a thumb hole."""
    c = Canvas(32, 32)
    notch = Circle(27.5, 26.5, 5.5)
    outer = Ellipse(16, 16.5, 14.5, 12.5) - notch
    inner = Ellipse(16, 16.5, 12.5, 10.5) - Circle(27.5, 26.5, 7.5)
    c.draw(outer, DARK)
    c.draw(inner, WOOD)
    c.erase(Circle(19.5, 21.5, 2.6))           # thumb hole
    c.draw(Ring(19.5, 21.5, 4.1, 2.6), DARK)    # rim round the hole
    c.draw(Circle(9.0, 13.5, 2.9), BLUE)
    c.draw(Circle(15.5, 9.5, 2.9), TEAL)
    c.draw(Circle(22.5, 11.5, 2.9), ORANGE)
    c.draw(Circle(10.0, 21.0, 2.9), RED)
    return c


def _square_row(c, vertical):
    for k in range(3):
        a = 2 + k * 10
        if vertical:
            c.draw(Rect(4, a, 12, a + 8, 1.5), BLUE)
        else:
            c.draw(Rect(a, 4, a + 8, 12, 1.5), BLUE)


def icon_horizontal():
    """Three squares side by side, an arrow pointing right below them."""
    c = Canvas(32, 32)
    _square_row(c, vertical=False)
    c.draw(Rect(3, 20, 21, 24), ORANGE)
    c.draw(Polygon([(19, 15), (29.5, 22), (19, 29)]), ORANGE)
    return c


def icon_vertical():
    """Three squares stacked, an arrow pointing down beside them."""
    c = Canvas(32, 32)
    _square_row(c, vertical=True)
    c.draw(Rect(20, 3, 24, 21), ORANGE)
    c.draw(Polygon([(15, 19), (22, 29.5), (29, 19)]), ORANGE)
    return c


def icon_output():
    """A letter A made of small squares, with an orange sparkle."""
    c = Canvas(32, 32)
    pixel_glyph(c, GLYPHS["A"], 2, 4, 4, 3, BLUE, radius=0.5)
    c.draw(star(26.5, 7.5, 6.0, 1.6), ORANGE)
    c.draw(star(27.0, 17.5, 3.2, 1.0), ORANGE)
    return c


def icon_copy():
    """Two overlapping sheets of paper."""
    c = Canvas(32, 32)
    for (x0, y0) in ((3, 2), (12, 10)):
        x1, y1 = x0 + 17, y0 + 20
        c.draw(Rect(x0, y0, x1, y1, 2), BLUE)
        c.draw(Rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 0.5), WHITE)
    for y in (15, 20, 25):
        c.draw(Rect(16, y, 25, y + 2), TEAL)
    return c


def icon_options():
    """Gear wheel."""
    c = Canvas(32, 32)
    gear = Gear(16, 16, 10.0, 14.5, 8, 3.4, 2.4, phase=22.5)
    c.draw(gear - Circle(16, 16, 4.5), BLUE)
    return c


def icon_about():
    """White 'i' in a blue circle."""
    c = Canvas(32, 32)
    c.draw(Circle(16, 16, 14.5), BLUE)
    c.draw(Circle(16, 9.0, 2.4), WHITE)
    c.draw(Rect(14, 13, 18, 24.5, 0.8), WHITE)
    return c


def icon_help():
    """White question mark in a teal circle."""
    c = Canvas(32, 32)
    c.draw(Circle(16, 16, 14.5), TEAL)
    hook = Ring(16, 12, 6.3, 2.9, 180, 60)
    end = (16 + 4.6 * math.cos(math.radians(60)), 12 + 4.6 * math.sin(math.radians(60)))
    c.draw(hook | polyline([end, (16, 18), (16, 19.5)], 3.4), WHITE)
    c.draw(Circle(16, 24.5, 2.2), WHITE)
    return c


def icon_web():
    """Globe: outline, meridians and parallels."""
    c = Canvas(32, 32)
    disc = Circle(16, 16, 14)
    c.draw(disc, WHITE)
    lines = (Ring(16, 16, 14.5, 12.5)
             | ellipse_ring(16, 16, 6.0, 13.5, 2.0)
             | Rect(15, 2, 17, 30)
             | Rect(2, 15, 30, 17)
             | (ellipse_ring(16, -1, 14, 10.5, 2.0) & disc)    # parallels, bowed
             | (ellipse_ring(16, 33, 14, 10.5, 2.0) & disc))
    c.draw(lines, BLUE)
    return c


def icon_exit():
    """Red power symbol."""
    c = Canvas(32, 32)
    c.draw(Ring(16, 17, 13, 9.5, 310, 230), RED)
    c.draw(Line(16, 4, 16, 15.5, 3.6), RED)
    return c


def icon_program(size=64):
    """Program icon: a pixel 'Q' on a deep blue tile, its tail in orange.

    Drawn on a 64-pixel grid and scaled to `size`, so every size has the same shape."""
    k = size / 64.0
    c = Canvas(size, size)
    c.draw(Rect(2 * k, 2 * k, 62 * k, 62 * k, 12 * k), BLUE)
    tail = {(3, 5): ORANGE, (4, 6): ORANGE}
    pixel_glyph(c, GLYPHS["Q"], 15 * k, 8 * k, 7 * k, 6 * k, WHITE, radius=1.0 * k, accent=tail)
    return c


def logo():
    """160x40 logo: 'Quillmere' in square pixels on a light panel."""
    w, h = 160, 40
    c = Canvas(w, h)
    c.draw(Rect(0, 0, w, h, 5), BLUE)
    c.draw(Rect(1, 1, w - 1, h - 1, 4), PAPER)
    word = "Quillmere"
    pitch, size = 3, 3   # every font pixel is a 3x3 square
    cols = sum(len(GLYPHS[ch][0]) for ch in word) + (len(word) - 1)
    x = (w - (cols * pitch - (pitch - size))) / 2.0
    y = (h - (7 * pitch - (pitch - size))) / 2.0
    x, y = round(x), round(y)
    for n, ch in enumerate(word):
        accent = {(3, 5): ORANGE, (4, 6): ORANGE} if n == 0 else None  # the Q's tail
        pixel_glyph(c, GLYPHS[ch], x, y, pitch, size, BLUE, accent=accent)
        x += (len(GLYPHS[ch][0]) + 1) * pitch
    return c


ICONS = [
    ("skins.png", icon_skins),
    ("horizontal.png", icon_horizontal),
    ("vertical.png", icon_vertical),
    ("output.png", icon_output),
    ("copy.png", icon_copy),
    ("options.png", icon_options),
    ("about.png", icon_about),
    ("help.png", icon_help),
    ("web.png", icon_web),
    ("exit.png", icon_exit),
    ("quillmere.png", icon_program),
    ("logo.png", logo),
]


# The program icon for the desktop's icon theme, at the sizes that menus, docks and software
# centres ask for: hicolor/<size>x<size>/apps/quillmere.png.
HICOLOR_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in ICONS:
        make().save(os.path.join(out_dir, name))
        print("wrote", os.path.join(out_dir, name))
    for size in HICOLOR_SIZES:
        folder = os.path.join(out_dir, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        icon_program(size).save(os.path.join(folder, "quillmere.png"))
        print("wrote", os.path.join(folder, "quillmere.png"))
    pngs = []
    for size in ICO_SIZES:
        with open(os.path.join(out_dir, "hicolor", "%dx%d" % (size, size), "apps",
                               "quillmere.png"), "rb") as png:
            pngs.append((size, png.read()))
    write_ico(os.path.join(out_dir, "quillmere.ico"), pngs)
    print("wrote", os.path.join(out_dir, "quillmere.ico"))


# The program icon for Windows (the program file's own icon, shown by Explorer, the task bar and
# the Start menu): one .ico holding the same pictures as PNG, which Windows reads at every size.
ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]


def write_ico(path, pngs):
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = b""
    for size, data in pngs:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(header + entries + b"".join(data for _, data in pngs))


if __name__ == "__main__":
    main(sys.argv)
