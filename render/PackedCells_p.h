#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "GlyphRasterizer_p.h"
#include "PictureText.h"

namespace quillmere {

// Where a cell has ink: the first and last inked column and row, MaxX -1 for none.
struct InkBounds {
    int MinX = INT_MAX;
    int MaxX = -1;
    int MinY = INT_MAX;
    int MaxY = -1;
};

// Cells of one face and size with their ink a bit a pixel: an eighth of what the picture text
// of the same cells takes at the least, read row by row in any order without drawing again.
class PackedCells final {
public:
    struct Cell {
        int Width = 0;
        int Height = 0;
        InkBounds Ink;
        size_t Offset = 0;  // of row 0 in the bits
        size_t Words = 0;   // a row's
    };

    // The cell of a character packed before, or nullptr.
    const Cell* Find(char32_t character) const {
        const auto found = FIndex.find(character);
        return found == FIndex.end() ? nullptr : &FCells[found->second];
    }

    const Cell& Pack(char32_t character, const GlyphMask& mask);

    // Row y of a cell: bit x % 64 of word x / 64 is pixel x. Good until the next Pack.
    const uint64_t* Row(const Cell& cell, int y) const {
        return FBits.data() + cell.Offset + static_cast<size_t>(y) * cell.Words;
    }

    bool Empty() const { return FCells.empty(); }

    size_t Bytes() const { return FBits.size() * sizeof(uint64_t) + FCells.size() * sizeof(Cell); }

    void Clear() {
        FIndex.clear();
        FCells.clear();
        FBits.clear();
    }

private:
    std::unordered_map<char32_t, size_t> FIndex;
    std::vector<Cell> FCells;  // a deque would keep references; an index is looked up each time
    std::vector<uint64_t> FBits;
};

}  // namespace quillmere
