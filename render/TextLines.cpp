#include "TextLines.h"

namespace quillmere {

TextLines TextLines::WithLineLengths(const std::vector<size_t>& lengths) {
    TextLines lines;
    if (lengths.empty()) return lines;
    lines.FStarts.reserve(lengths.size() + 1);
    size_t offset = 0;
    for (size_t length : lengths) {
        lines.FStarts.push_back(offset);
        offset += length + 1;
    }
    lines.FStarts.push_back(offset);
    lines.FSize = offset - 1;
    // Every byte is written by the composer: no need to clear the buffer first.
    lines.FData = std::make_unique_for_overwrite<char[]>(offset);
    for (size_t i = 1; i + 1 < lines.FStarts.size(); ++i) lines.FData[lines.FStarts[i] - 1] = '\n';
    return lines;
}

std::vector<std::string> TextLines::ToVector() const {
    std::vector<std::string> result;
    result.reserve(Count());
    for (size_t i = 0; i < Count(); ++i) result.emplace_back(Line(i));
    return result;
}

}  // namespace quillmere
