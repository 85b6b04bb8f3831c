#include "PictureLayout.h"

#include <algorithm>

#include "Columns.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// Drawn with these fill texts, a picture shows which pixel is ink; the separators between
// blocks stay spaces.
constexpr char InkMark = '1';
constexpr char BlankMark = '0';
const FillTexts Marks{std::string(1, InkMark), std::string(1, BlankMark)};

// The columns that the separator before each block takes side by side.
const size_t SeparatorWidth = DisplayWidth(BlockSeparator);

std::string EncodeUtf8(const std::u32string& characters) {
    std::string text;
    for (const char32_t character : characters) AppendUtf8(text, character);
    return text;
}

// A line of marks in the fill texts, after the indent.
void ExpandLine(std::string_view marks, const FillTexts& fill, size_t indent, bool findInk,
                PictureLine& line) {
    const std::string_view solid = fill.SolidText, blank = fill.BlankText;
    const auto inks = static_cast<size_t>(std::count(marks.begin(), marks.end(), InkMark));
    const auto blanks = static_cast<size_t>(std::count(marks.begin(), marks.end(), BlankMark));
    line.Ink.clear();
    line.Text.resize(indent + inks * solid.size() + blanks * blank.size() + marks.size() - inks -
                     blanks);
    char* const begin = line.Text.data();
    char* out = std::fill_n(begin, indent, ' ');
    if (!findInk && solid.size() == 1 && blank.size() == 1) {
        for (const char mark : marks) {
            *out++ = mark == InkMark ? solid[0] : mark == BlankMark ? blank[0] : mark;
        }
        return;
    }
    for (const char mark : marks) {
        if (mark == InkMark) {
            const auto start = static_cast<size_t>(out - begin);
            out = std::copy(solid.begin(), solid.end(), out);
            const auto stop = static_cast<size_t>(out - begin);
            if (!findInk || stop == start) continue;
            if (!line.Ink.empty() && line.Ink.back().second == start) {
                line.Ink.back().second = stop;
            } else {
                line.Ink.emplace_back(start, stop);
            }
        } else if (mark == BlankMark) {
            out = std::copy(blank.begin(), blank.end(), out);
        } else {
            *out++ = mark;
        }
    }
}

}  // namespace

void Picture::ForEachLine(const std::function<void(const PictureLine&)>& use, bool findInk) const {
    const PictureLine blankLine;
    PictureLine line;
    for (const Row& row : FRows) {
        if (row.BlankLineBefore) use(blankLine);
        for (size_t j = 0; j < row.Marks.Count(); ++j) {
            ExpandLine(row.Marks.Line(j), FFill, row.Indent, findInk, line);
            use(line);
        }
    }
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

const std::vector<size_t>& PictureLayout::BlockWidths(char32_t character) {
    auto found = FBlockWidths.find(character);
    if (found != FBlockWidths.end()) return found->second;
    const TextLines block = FEngine.RenderGlyph(character, FFont, Marks);
    std::vector<size_t> widths;
    widths.reserve(block.Count());
    for (size_t j = 0; j < block.Count(); ++j) {
        const std::string_view row = block.Line(j);
        const auto ink = static_cast<size_t>(std::count(row.begin(), row.end(), InkMark));
        widths.push_back(SeparatorWidth + ink * FSolidWidth + (row.size() - ink) * FBlankWidth);
    }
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
        row.Marks = FEngine.ComposeText(FOptions.Horizontal, EncodeUtf8(characters), FFont, Marks,
                                        FOptions.Trim);
        if (row.Marks.Empty()) continue;
        size_t rowWidth = 0;
        for (size_t j = 0; j < row.Marks.Count(); ++j) {
            const std::string_view line = row.Marks.Line(j);
            const auto inks = static_cast<size_t>(std::count(line.begin(), line.end(), InkMark));
            const auto blanks =
                static_cast<size_t>(std::count(line.begin(), line.end(), BlankMark));
            rowWidth = std::max(
                rowWidth, inks * FSolidWidth + blanks * FBlankWidth + line.size() - inks - blanks);
        }
        // The row moves as a whole, so that its blocks keep their places against each other.
        if (FOptions.Width != 0 && FOptions.Alignment != Align::Left) {
            const size_t room = FOptions.Width > rowWidth ? FOptions.Width - rowWidth : 0;
            row.Indent = FOptions.Alignment == Align::Right ? room : room / 2;
        }
        row.BlankLineBefore = FOptions.Width != 0 && FStarted;
        FStarted = true;
        picture.FWidth = std::max(picture.FWidth, row.Indent + rowWidth);
        picture.FRows.push_back(std::move(row));
    }
    return picture;
}

}  // namespace quillmere
