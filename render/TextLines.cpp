#include "TextLines.h"

namespace quillmere {

TextLines TextLines::WithRoom(size_t mostBytes) {
    TextLines lines;
    // Every byte is written by the composer: no need to clear the buffer first.
    lines.FData = std::make_unique_for_overwrite<char[]>(mostBytes);
    lines.FStarts.push_back(0);
    return lines;
}

std::vector<std::string> TextLines::ToVector() const {
    std::vector<std::string> result;
    result.reserve(Count());
    for (size_t i = 0; i < Count(); ++i) result.emplace_back(Line(i));
    return result;
}

}  // namespace quillmere
