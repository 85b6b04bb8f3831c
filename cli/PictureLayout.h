#pragma once

#include <cstddef>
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

// One text's picture. It keeps one byte a pixel, which says whether the pixel is ink, and
// writes its lines out in the fill texts one at a time.
class Picture final {
public:
    // The terminal columns of the widest line.
    size_t Width() const { return FWidth; }

    // Every line in order; the ink ranges are found only when asked for.
    void ForEachLine(const std::function<void(const PictureLine&)>& use, bool findInk) const;

private:
    friend class PictureLayout;

    struct Row {
        TextLines Marks;  // ComposeText's lines drawn with "1" for ink and "0" for blank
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
// stacked, the lines are those of ComposeText.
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
