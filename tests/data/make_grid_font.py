#!/usr/bin/env python3
"""Writes QuillmereGrid.ttf, the test font whose glyphs are rectangles on the pixel grid.

1000 units a em; the Windows metrics say 800 above the baseline and 200 below, so at an em of
10 pixels one pixel is 100 units, a cell is 10 rows high and the baseline lies under row 7.
The hhea metrics are deliberately different (900 / 300), so a renderer that takes them instead
of the Windows metrics gets 12 rows. Rectangles are (x0, y0, x1, y1) in font units.

Run: python3 make_grid_font.py  (needs fontTools; Debian: python3-fonttools)
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

# name: (code point or None, advance, rectangles)
GLYPHS = {
    ".notdef": (None, 500, [(0, -200, 500, 800)]),           # 5 x 10, all ink
    "space": (0x20, 400, []),                                 # 4 x 10, no ink
    "A": (0x41, 600, [(0, -200, 600, 800)]),                  # 6 x 10, all ink
    "B": (0x42, 300, [(0, 700, 100, 800)]),                   # 3 x 10, ink at (0, 0)
    "C": (0x43, 300, [(200, -200, 300, -100)]),               # 3 x 10, ink at (2, 9)
    "D": (0x44, 400, [(100, 300, 300, 500)]),                 # 4 x 10, ink at x 1-2, y 3-4
    "E": (0x45, 500, [(-300, -500, 800, 1100)]),              # 5 x 10, ink spills past the cell
    "gravecomb": (0x300, 0, [(0, 0, 300, 300)]),              # zero advance: an empty-width cell
    "uni4E00": (0x4E00, 1000, [(0, 300, 1000, 400)]),         # 10 x 10, row 4 inked
    "u1F600": (0x1F600, 200, [(0, -200, 100, 800)]),          # 2 x 10, column 0 inked
}


def rectangle_glyph(rectangles):
    pen = TTGlyphPen(None)
    for x0, y0, x1, y1 in rectangles:
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def main():
    order = list(GLYPHS)
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({cp: name for name, (cp, _, _) in GLYPHS.items() if cp is not None})
    builder.setupGlyf({name: rectangle_glyph(rects) for name, (_, _, rects) in GLYPHS.items()})
    builder.setupHorizontalMetrics({
        name: (advance, min((r[0] for r in rects), default=0))
        for name, (_, advance, rects) in GLYPHS.items()
    })
    builder.setupHorizontalHeader(ascent=900, descent=-300)
    builder.setupNameTable({"familyName": "Quillmere Grid", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-300, sTypoLineGap=0,
                     usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "QuillmereGrid.ttf"))


if __name__ == "__main__":
    main()
