#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TextLines.h"

namespace quillmere {

// The prototype font: a face name (empty for fontconfig's default face), a size in points, and
// the screen's pixels per inch that turn points into pixels. A font file, when given, is drawn
// from directly in place of the face name's match.
struct FontSpec {
    std::string Name;
    int32_t Points = 18;
    int Ppi = 96;
    std::string File = {};
};

// The em height in pixels of a point size on a screen of the given pixels per inch, rounded to
// the nearest pixel; zero or less where no glyph can be drawn.
int64_t EmPixels(int32_t points, int ppi);

// What a pixel becomes: SolidText where the glyph has ink, BlankText elsewhere. Either may be
// empty or hold several characters; both are written exactly as they are.
struct FillTexts {
    std::string SolidText;
    std::string BlankText;
};

// The size of picture text, known before any glyph is drawn.
struct OutputSize {
    uint64_t Bytes = 0;  // with a line break after every line; UINT64_MAX where it would be more
    uint64_t Lines = 0;
};

// What stands before every block's row side by side: two blanks, one byte and one column each.
inline constexpr std::string_view BlockSeparator = "  ";

// Takes picture text a slice at a time, in order; false stops the writing.
using TextSink = std::function<bool(std::string_view)>;

// A piece of one line of picture text: the pixels [From, To) of row Row of the glyph block of
// Character, a block Width pixels wide, after the block separator where Separated. Ink holds
// that row a bit a pixel: bit x % 64 of word x / 64 is pixel x. Block numbers the text's
// distinct characters in the order they first occur. Good while the sink runs.
// Whether pixel x of a row of ink bits is ink: bit x % 64 of word x / 64, as every row of ink
// the engine gives is laid out.
inline bool IsInk(const uint64_t* bits, size_t x) { return (bits[x >> 6] >> (x & 63)) & 1; }

struct RowPiece {
    const uint64_t* Ink = nullptr;
    int From = 0;
    int To = 0;
    bool Separated = false;
    char32_t Character = 0;
    uint32_t Block = 0;
    int Row = 0;
    int Width = 0;

    bool IsInk(int x) const { return quillmere::IsInk(Ink, static_cast<size_t>(x)); }
};

// Takes the lines of a picture in order, each as its pieces (an empty line has none); false
// stops the laying out.
using LineSink = std::function<bool(std::span<const RowPiece>)>;

// Turns characters into glyph blocks and text into picture text. The drawn cells are kept
// between calls, so repeated characters and repeated outputs cost no drawing; the same
// character with the same font always gives the same block. One engine serves one thread.
class PictureTextEngine final {
public:
    PictureTextEngine();
    ~PictureTextEngine();
    PictureTextEngine(const PictureTextEngine&) = delete;
    PictureTextEngine& operator=(const PictureTextEngine&) = delete;

    // One character to its glyph block: a line per pixel row, a fill text per pixel.
    TextLines RenderGlyph(char32_t character, const FontSpec& font, const FillTexts& fill);

    // A whole UTF-8 text to picture-text lines. Side by side, every block's row is preceded by
    // two spaces; stacked, the blocks follow each other. With trim, the rows and columns without
    // ink at the outer edges of the whole result are dropped (and the leading separator with
    // them).
    TextLines ComposeText(bool horizontal, std::string_view text, const FontSpec& font,
                          const FillTexts& fill, bool trim = false);

    // At least the size of ComposeText's result for the same arguments, each line followed by a
    // line break as it is written out and shown, found from the sizes of the characters' cells
    // and the fill texts' lengths without drawing: the rows, the blocks, the separators and the
    // line breaks, side by side or stacked. Every pixel counts as the longer fill text, so the
    // size is exact when both have the same length. Trimming only takes rows and columns away:
    // the size bounds the trimmed result too. Only a glyph that fails to draw gives less.
    OutputSize EstimateOutput(bool horizontal, std::string_view text, const FontSpec& font,
                              const FillTexts& fill);

    // ComposeText's result, each line followed by "\n", handed to `sink` in slices of about a
    // mebibyte as it is made: rows of blocks, and parts of a row where one row is longer. Beside
    // the glyph cache it holds the text's characters, a slice, and the ink of the text's
    // distinct cells at a bit a pixel, each cell drawn once: time grows with the result, and
    // memory with the text and the font size, never with repeats. With trim, a first pass over
    // the characters finds the ink's bounds. False when the sink asked to stop.
    bool WriteText(bool horizontal, std::string_view text, const FontSpec& font,
                   const FillTexts& fill, bool trim, const TextSink& sink);

    // ComposeText's lines before they take fill texts: each line handed to `sink` as the pieces
    // of the blocks' rows it is made of, laid out, separated and trimmed as ComposeText's are.
    // This is the one place where those rules live; ComposeText and WriteText only fill the
    // pieces. Each distinct cell is drawn at most once, as WriteText draws them. False when the
    // sink asked to stop.
    bool LayOutText(bool horizontal, std::string_view text, const FontSpec& font, bool trim,
                    const LineSink& sink);

    // The font file a face name resolves to, for diagnostics.
    std::string FontFileFor(const std::string& faceName);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace quillmere
