#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PictureText.h"

namespace quillmere {

enum class Align { Left, Center, Right };

struct LayoutOptions {
    bool Horizontal = true;
    bool Trim = false;
    // Side by side, the display columns that one row of blocks may fill; 0 for a single row.
    size_t Width = 0;
    // Where a row of blocks stands within the width.
    Align Alignment = Align::Left;
};

// One line of a picture in its fill texts, and the byte ranges of the text that are ink.
struct PictureLine {
    std::string Text;
    std::vector<std::pair<size_t, size_t>> Ink;
};

// One line of a picture as the engine laid it out: the blocks' row pieces, each after the
// separator or not, their pixels' ink kept a bit a pixel.
class InkLine final {
public:
    void Append(const RowPiece& piece);

    // The fill texts of the pixels and the separators, in order, with the indent before them;
    // the ink's byte ranges where asked for.
    void Expand(const FillTexts& fill, size_t indent, bool findInk, PictureLine& line) const;

    // The terminal columns the line takes in the fill texts of those widths.
    size_t Columns(size_t solidWidth, size_t blankWidth) const;

    // The bytes Expand makes of the line in those fill texts, without the indent.
    uint64_t Bytes(const FillTexts& fill) const;

private:
    // A piece in four bytes, as small as the pixels it may hold: its pixels, and whether the
    // separator stands before it.
    struct Piece {
        uint32_t Pixels : 31;
        uint32_t Separated : 1;
    };
    bool IsInk(size_t pixel) const { return quillmere::IsInk(FBits.data(), pixel); }

    std::vector<Piece> FPieces;
    std::vector<uint64_t> FBits;  // every piece's pixels back to back
    size_t FPixels = 0;
    size_t FInked = 0;
};

// One text's picture: its lines' ink, written out in the fill texts one line at a time.
class Picture final {
public:
    // The terminal columns of the widest line.
    size_t Width() const { return FWidth; }

    // The bytes of the picture as plain text: every line with its indent and its line break,
    // and the blank lines between rows.
    uint64_t Bytes() const;

    // Every line in order; the ink ranges are found only when asked for.
    void ForEachLine(const std::function<void(const PictureLine&)>& use, bool findInk) const;

private:
    friend class PictureLayout;

    struct Row {
        std::vector<InkLine> Lines;
        size_t Indent = 0;
        bool BlankLineBefore = false;
    };

    std::vector<Row> FRows;
    FillTexts FFill;
    size_t FWidth = 0;
};

// Lays out picture text for a terminal or a page. Side by side with a width, the blocks of a
// text wrap into rows of as many whole blocks as fit in the width (a block wider than the
// width alone on its row), one blank line between rows, and each row stands left, centred or
// right within the width; with trim, each row is trimmed on its own. Without a width, and
// stacked, the lines are those of ComposeText, laid out by the engine.
class PictureLayout final {
public:
    PictureLayout(PictureTextEngine& engine, FontSpec font, FillTexts fill, LayoutOptions options);

    // The picture of the next text. With a width, a blank line parts it from the rows of the
    // texts before it.
    Picture Compose(std::string_view text);

private:
    std::vector<std::u32string> Rows(const std::u32string& characters);
    const std::vector<size_t>& BlockWidths(char32_t character);

    PictureTextEngine& FEngine;
    FontSpec FFont;
    FillTexts FFill;
    LayoutOptions FOptions;
    size_t FSolidWidth = 0;
    size_t FBlankWidth = 0;
    std::unordered_map<char32_t, std::vector<size_t>> FBlockWidths;
    bool FStarted = false;
};

}  // namespace quillmere
