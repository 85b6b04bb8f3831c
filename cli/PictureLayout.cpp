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
constexpr size_t SeparatorWidth = 2;

std::string EncodeUtf8(const std::u32string& characters) {
    std::string text;
    for (const char32_t character : characters) AppendUtf8(text, character);
    return text;
}

}  // namespace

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

Picture PictureLayout::ComposeRow(const std::u32string& characters) {
    const TextLines marks = FEngine.ComposeText(FOptions.Horizontal, EncodeUtf8(characters), FFont,
                                                Marks, FOptions.Trim);
    // First the size of every line, then the lines written straight into place.
    std::vector<size_t> inks(marks.Count()), blanks(marks.Count()), widths(marks.Count());
    size_t rowWidth = 0;
    for (size_t j = 0; j < marks.Count(); ++j) {
        const std::string_view line = marks.Line(j);
        inks[j] = static_cast<size_t>(std::count(line.begin(), line.end(), InkMark));
        blanks[j] = static_cast<size_t>(std::count(line.begin(), line.end(), BlankMark));
        widths[j] =
            inks[j] * FSolidWidth + blanks[j] * FBlankWidth + line.size() - inks[j] - blanks[j];
        rowWidth = std::max(rowWidth, widths[j]);
    }
    // The row moves as a whole, so that its blocks keep their places against each other.
    size_t indent = 0;
    if (FOptions.Width != 0 && FOptions.Alignment != Align::Left) {
        const size_t room = FOptions.Width > rowWidth ? FOptions.Width - rowWidth : 0;
        indent = FOptions.Alignment == Align::Right ? room : room / 2;
    }
    const std::string_view solid = FFill.SolidText, blank = FFill.BlankText;
    Picture lines(marks.Count());
    for (size_t j = 0; j < marks.Count(); ++j) {
        const std::string_view source = marks.Line(j);
        PictureLine& line = lines[j];
        line.Width = indent + widths[j];
        line.Text.resize(indent + inks[j] * solid.size() + blanks[j] * blank.size() +
                         source.size() - inks[j] - blanks[j]);
        char* const begin = line.Text.data();
        char* out = std::fill_n(begin, indent, ' ');
        if (!FOptions.FindInk && solid.size() == 1 && blank.size() == 1) {
            for (const char mark : source) {
                *out++ = mark == InkMark ? solid[0] : mark == BlankMark ? blank[0] : mark;
            }
            continue;
        }
        for (const char mark : source) {
            if (mark == InkMark) {
                const auto start = static_cast<size_t>(out - begin);
                out = std::copy(solid.begin(), solid.end(), out);
                const auto stop = static_cast<size_t>(out - begin);
                if (!FOptions.FindInk) continue;
                if (!line.Ink.empty() && line.Ink.back().second == start) {
                    line.Ink.back().second = stop;
                } else if (stop > start) {
                    line.Ink.emplace_back(start, stop);
                }
            } else if (mark == BlankMark) {
                out = std::copy(blank.begin(), blank.end(), out);
            } else {
                *out++ = mark;
            }
        }
    }
    return lines;
}

Picture PictureLayout::Compose(std::string_view text) {
    Picture picture;
    for (const std::u32string& row : Rows(DecodeUtf8(text))) {
        Picture lines = ComposeRow(row);
        if (lines.empty()) continue;
        if (FOptions.Width != 0 && FStarted) picture.emplace_back();
        FStarted = true;
        std::move(lines.begin(), lines.end(), std::back_inserter(picture));
    }
    return picture;
}

}  // namespace quillmere
