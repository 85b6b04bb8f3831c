// Any UTF-8 text, sizes from -10 to 200 points and fill texts of up to 8 bytes: every line of
// ComposeText is what the composition rules make of the characters' own glyph blocks; the same
// text written in slices, trimmed or not, is ComposeText's, and the size estimated before
// drawing is never below it.
//
// Input: byte 0 the size, byte 1 the face and the arrangement, bytes 2 and 3 the lengths of the
// two fill texts, then the fill texts, then the text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "PictureText.h"
#include "Utf8.h"

namespace {

constexpr size_t MaxTextBytes = 48;
const char* const Faces[] = {"Quillmere Grid", "宋体", ""};

// The rules, written out plainly: side by side, row j of every block that has one joins line
// j after two blanks; stacked, the rows follow one another; an empty block adds nothing.
std::vector<std::string> Expected(bool horizontal,
                                  const std::vector<std::vector<std::string>>& blocks) {
    std::vector<std::string> lines;
    for (const auto& block : blocks) {
        for (size_t j = 0; j < block.size(); ++j) {
            if (!horizontal) {
                lines.push_back(block[j]);
                continue;
            }
            if (lines.size() < j + 1) lines.emplace_back();
            lines[j] += "  " + block[j];
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quillmere::UseGridFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static quillmere::PictureTextEngine engine;
    const int32_t points = static_cast<int32_t>(data[0] % 211) - 10;
    const char* face = Faces[(data[1] >> 1) % 3];
    const bool horizontal = (data[1] & 1) != 0;
    const size_t solidLength = data[2] % 9, blankLength = data[3] % 9;
    quillmere::FuzzInput input(data, size, 4);
    const quillmere::FillTexts fill = input.TakeFill(solidLength, blankLength);
    const std::string text = input.Take(MaxTextBytes);
    const quillmere::FontSpec font{face, points, 96};

    const std::vector<std::string> lines =
        engine.ComposeText(horizontal, text, font, fill).ToVector();
    std::vector<std::vector<std::string>> blocks;
    size_t rows = 0;
    for (char32_t c : quillmere::DecodeUtf8(text)) {
        blocks.push_back(engine.RenderGlyph(c, font, fill).ToVector());
        // Every block of one font has the font's line height, or no rows at all.
        if (!blocks.back().empty()) {
            if (rows != 0 && blocks.back().size() != rows) std::abort();
            rows = blocks.back().size();
        }
    }
    if (lines != Expected(horizontal, blocks)) std::abort();

    const uint64_t estimate = engine.EstimateOutput(horizontal, text, font, fill).Bytes;
    for (bool trim : {false, true}) {
        const quillmere::TextLines composed =
            engine.ComposeText(horizontal, text, font, fill, trim);
        const std::string whole =
            composed.Empty() ? std::string() : std::string(composed.Text()) + "\n";
        std::string written;
        engine.WriteText(horizontal, text, font, fill, trim, [&](std::string_view slice) {
            written.append(slice);
            return true;
        });
        if (written != whole || whole.size() > estimate) std::abort();
    }
    return 0;
}
