/*
 * Turns the engine's row pieces into pictures made of the fill texts. PictureLayout first lays out
 * each character alone to learn its block's width on each line, and caches these widths per
 * character. It wraps the decoded text into rows by those widths, then lays out each row into
 * InkLines and records each row's indent and blank-line flag in a Picture. An InkLine holds only
 * piece lengths, separator flags and one bit per pixel, so columns and bytes are counted without
 * building any text. ForEachLine expands the lines one at a time into a single reused PictureLine.
 */
#include "PictureLayout.h"

#include <algorithm>

#include "Columns.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// The columns that the separator before each block takes side by side.
const size_t SeparatorWidth = DisplayWidth(BlockSeparator);

std::string EncodeUtf8(const std::u32string& characters) {
    std::string text;
    for (const char32_t character : characters) AppendUtf8(text, character);
    return text;
}

}  // namespace

// Pixels are packed after those already held, at bit FPixels & 63 of word FPixels >> 6. With 70
// pixels held, a 10-pixel piece resizes FBits to (70+10+63)/64 = 2 words, and its first pixel
// lands in word 1, bit 6; new words start at zero, so only ink bits are set.
void InkLine::Append(const RowPiece& piece) {
    const auto pixels = static_cast<uint32_t>(piece.To - piece.From);
    FPieces.push_back({pixels, piece.Separated});
    FBits.resize((FPixels + pixels + 63) / 64, 0);
    for (int x = piece.From; x < piece.To; ++x, ++FPixels) {
        if (!piece.IsInk(x)) continue;
        FBits[FPixels >> 6] |= uint64_t{1} << (FPixels & 63);
        ++FInked;
    }
}

// Each separator, inked pixel and blank pixel adds its display width. For example, one separator
// plus 10 pixels, 4 of them inked, with solid width 2 and blank width 1, give SeparatorWidth + 8 +
// 6.
size_t InkLine::Columns(size_t solidWidth, size_t blankWidth) const {
    size_t separators = 0;
    for (const Piece& piece : FPieces) separators += piece.Separated ? 1 : 0;
    return separators * SeparatorWidth + FInked * solidWidth + (FPixels - FInked) * blankWidth;
}

// Counted in 64 bits from the same counts Expand uses to size its text, so the two agree byte for
// byte.
uint64_t InkLine::Bytes(const FillTexts& fill) const {
    uint64_t separators = 0;
    for (const Piece& piece : FPieces) separators += piece.Separated ? 1 : 0;
    return separators * BlockSeparator.size() + uint64_t{FInked} * fill.SolidText.size() +
           uint64_t{FPixels - FInked} * fill.BlankText.size();
}

// The line is reused between calls, so Ink is cleared and Text is resized to exactly the bytes
// written; the pointer writes below must fill it exactly.
void InkLine::Expand(const FillTexts& fill, size_t indent, bool findInk, PictureLine& line) const {
    const std::string_view solid = fill.SolidText, blank = fill.BlankText;
    size_t separators = 0;
    for (const Piece& piece : FPieces) separators += piece.Separated ? 1 : 0;
    line.Ink.clear();
    line.Text.resize(indent + separators * BlockSeparator.size() + FInked * solid.size() +
                     (FPixels - FInked) * blank.size());
    char* const begin = line.Text.data();
    char* out = std::fill_n(begin, indent, ' ');
    size_t pixel = 0;
    for (const Piece& piece : FPieces) {
        if (piece.Separated) out = std::copy(BlockSeparator.begin(), BlockSeparator.end(), out);
        for (const size_t end = pixel + piece.Pixels; pixel < end; ++pixel) {
            if (!IsInk(pixel)) {
                out = std::copy(blank.begin(), blank.end(), out);
                continue;
            }
            const auto start = static_cast<size_t>(out - begin);
            out = std::copy(solid.begin(), solid.end(), out);
            const auto stop = static_cast<size_t>(out - begin);
            // An empty solid text yields no range, and without findInk no ranges are kept.
            if (!findInk || stop == start) continue;
            // Ink with no bytes between it and the last range extends that range; a separator or a
            // non-empty blank between two inked pixels starts a new range.
            if (!line.Ink.empty() && line.Ink.back().second == start) {
                line.Ink.back().second = stop;
            } else {
                line.Ink.emplace_back(start, stop);
            }
        }
    }
}

// One PictureLine is overwritten for each line, so use must copy what it keeps; the blank line
// between rows is an empty PictureLine.
void Picture::ForEachLine(const std::function<void(const PictureLine&)>& use, bool findInk) const {
    const PictureLine blankLine;
    PictureLine line;
    for (const Row& row : FRows) {
        if (row.BlankLineBefore) use(blankLine);
        for (const InkLine& ink : row.Lines) {
            ink.Expand(FFill, row.Indent, findInk, line);
            use(line);
        }
    }
}

// Each line counts its indent, its Expand bytes and one break; a row with indent 3 and two 10-byte
// lines adds 2 × (3+10+1) = 28, plus 1 for a blank line before it.
uint64_t Picture::Bytes() const {
    uint64_t bytes = 0;
    for (const Row& row : FRows) {
        if (row.BlankLineBefore) ++bytes;
        for (const InkLine& line : row.Lines) bytes += row.Indent + line.Bytes(FFill) + 1;
    }
    return bytes;
}

PictureLayout::PictureLayout(PictureTextEngine& engine, FontSpec font, FillTexts fill,
                             LayoutOptions options)
    : FEngine(engine),
      FFont(std::move(font)),
      FFill(std::move(fill)),
      FOptions(options),
      FSolidWidth(DisplayWidth(FFill.SolidText)),
      FBlankWidth(DisplayWidth(FFill.BlankText)) {
    if (!FOptions.Horizontal) FOptions.Width = 0;  // stacked blocks never wrap
}

// The character is laid out alone, side by side and untrimmed, and each of its lines' columns is
// stored; unordered_map keeps elements in place on insert, so the returned reference stays valid.
const std::vector<size_t>& PictureLayout::BlockWidths(char32_t character) {
    auto found = FBlockWidths.find(character);
    if (found != FBlockWidths.end()) return found->second;
    std::vector<size_t> widths;
    FEngine.LayOutText(true, EncodeUtf8({character}), FFont, false,
                       [&](std::span<const RowPiece> pieces) {
                           InkLine line;
                           for (const RowPiece& piece : pieces) line.Append(piece);
                           widths.push_back(line.Columns(FSolidWidth, FBlankWidth));
                           return true;
                       });
    return FBlockWidths.emplace(character, std::move(widths)).first->second;
}

std::vector<std::u32string> PictureLayout::Rows(const std::u32string& characters) {
    if (FOptions.Width == 0) return {characters};
    std::vector<std::u32string> rows(1);
    std::vector<size_t> used;  // the columns taken on each line of the current row
    for (const char32_t character : characters) {
        const std::vector<size_t>& widths = BlockWidths(character);
        bool fits = true;
        for (size_t j = 0; j < widths.size() && fits; ++j) {
            fits = (j < used.size() ? used[j] : 0) + widths[j] <= FOptions.Width;
        }
        if (!fits && !rows.back().empty()) {
            rows.emplace_back();
            used.clear();
        }
        // Blocks of different heights grow used to the tallest one, with missing lines counted as
        // 0.
        if (used.size() < widths.size()) used.resize(widths.size(), 0);
        for (size_t j = 0; j < widths.size(); ++j) used[j] += widths[j];
        rows.back().push_back(character);
    }
    return rows;
}

Picture PictureLayout::Compose(std::string_view text) {
    Picture picture;
    picture.FFill = FFill;
    for (const std::u32string& characters : Rows(DecodeUtf8(text))) {
        Picture::Row row;
        size_t rowWidth = 0;
        FEngine.LayOutText(FOptions.Horizontal, EncodeUtf8(characters), FFont, FOptions.Trim,
                           [&](std::span<const RowPiece> pieces) {
                               InkLine& line = row.Lines.emplace_back();
                               for (const RowPiece& piece : pieces) line.Append(piece);
                               rowWidth =
                                   std::max(rowWidth, line.Columns(FSolidWidth, FBlankWidth));
                               return true;
                           });
        // A row that yields no lines leaves no trace and does not set FStarted.
        if (row.Lines.empty()) continue;
        // The row moves as a whole, so that its blocks keep their places against each other.
        if (FOptions.Width != 0 && FOptions.Alignment != Align::Left) {
            // With width 40 and a row 25 wide, the indent is 7 when centred and 15 when
            // right-aligned; a row wider than the width gets 0.
            const size_t room = FOptions.Width > rowWidth ? FOptions.Width - rowWidth : 0;
            row.Indent = FOptions.Alignment == Align::Right ? room : room / 2;
        }
        // FStarted persists across Compose calls, so with a width every text after the first opens
        // with a blank line.
        row.BlankLineBefore = FOptions.Width != 0 && FStarted;
        FStarted = true;
        picture.FWidth = std::max(picture.FWidth, row.Indent + rowWidth);
        picture.FRows.push_back(std::move(row));
    }
    return picture;
}

}  // namespace quillmere
