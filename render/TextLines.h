#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Picture text: UTF-8 lines kept back to back in one buffer with "\n" between them, so that the
// whole text goes to a file or an editor in one piece and composing it is one pass of copies.
class TextLines final {
public:
    TextLines() = default;

    // Room for lines of at most `mostBytes` bytes in all, each line's break counted; the caller
    // writes the lines in order from NextLine and ends each with EndLine. Room that is never
    // written is never touched, so a generous bound costs address space, not memory.
    static TextLines WithRoom(size_t mostBytes);
    char* NextLine() { return FData.get() + FStarts.back(); }
    // The line written from NextLine up to `end`.
    void EndLine(char* end) {
        const auto size = static_cast<size_t>(end - FData.get());
        FData[size] = '\n';
        FStarts.push_back(size + 1);
        FSize = size;
    }

    size_t Count() const { return FStarts.empty() ? 0 : FStarts.size() - 1; }
    bool Empty() const { return Count() == 0; }
    std::string_view Line(size_t index) const {
        return {FData.get() + FStarts[index], FStarts[index + 1] - 1 - FStarts[index]};
    }

    // All lines joined by "\n", without a line break after the last.
    std::string_view Text() const { return {FData.get(), FSize}; }

    std::vector<std::string> ToVector() const;

private:
    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    std::vector<size_t> FStarts;  // Count() + 1 entries; the last is one past the end
};

}  // namespace quillmere
