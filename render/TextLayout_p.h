#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PackedCells_p.h"
#include "PictureTextEngine_p.h"

namespace quillmere {

// A text laid out as picture text: its characters' cells packed (each distinct one drawn at most
// once), their order, and with trim the ink's bounds over the whole result. It hands its lines
// out as pieces of the cells' rows, as often as asked, without drawing again. Good while the
// engine packs no other cells.
class LaidOutText final {
public:
    // The text as a sequence of its distinct characters, each one's cell already packed.
    LaidOutText(PackedCells& packed, bool horizontal, bool trim, std::vector<char32_t> distinct,
                std::vector<uint32_t> sequence);

    // At least the bytes of the lines with their line breaks, where a pixel takes at most
    // `pixelBytes` (SIZE_MAX where that is more than a size can say).
    size_t MostBytes(size_t pixelBytes) const;

    // Every line in order; false when `line` asked to stop.
    bool ForEachLine(const LineSink& line) const;

    // Every line in order as `visitor.Piece(piece)` for each of its pieces, then
    // `visitor.EndLine()`, which says whether to go on; false when it said not to. A piece is
    // good until the next.
    template <typename Visitor>
    bool ForEachPiece(Visitor& visitor) const;

    // The distinct characters, numbered as the pieces' Block, and their cells.
    size_t Blocks() const { return FDistinct.size(); }
    char32_t Character(uint32_t block) const { return FDistinct[block]; }
    const PackedCells::Cell& CellOf(uint32_t block) const { return *FCellOf[block]; }
    const PackedCells& Cells() const { return FPacked; }

private:
    PackedCells& FPacked;
    bool FHorizontal;
    bool FTrim;
    std::vector<char32_t> FDistinct;
    std::vector<uint32_t> FSequence;                // index into FDistinct, per character
    std::vector<const PackedCells::Cell*> FCellOf;  // per index into FDistinct
    // What a line needs of each distinct character's cell, at hand; a block without rows is
    // as wide as nothing, so that it takes no place.
    struct Block {
        const uint64_t* Ink = nullptr;  // row 0
        size_t Words = 0;               // a row's
        int Width = 0;
        int Height = 0;
        char32_t Character = 0;
    };
    std::vector<Block> FBlocks;  // per index into FDistinct
    // The ink's bounds over the whole result, in pixels; the trimmed result keeps only these.
    int64_t FMinX = 0, FMaxX = INT64_MAX - 1, FMinY = 0, FMaxY = INT64_MAX - 1;
    bool FNoInk = false;
};

template <typename Visitor>
bool LaidOutText::ForEachPiece(Visitor& visitor) const {
    if (FNoInk) return true;
    RowPiece piece;
    // Inlined into each loop: called once a piece, it is the walk's whole cost.
    const auto give = [ this, &piece, &visitor ](uint32_t index, int64_t y, int64_t x0, int64_t x1,
                                                 bool separated) __attribute__((always_inline)) {
        const Block& block = FBlocks[index];
        piece.Ink = block.Ink + static_cast<size_t>(y) * block.Words;
        piece.From = static_cast<int>(x0);
        piece.To = static_cast<int>(x1);
        piece.Separated = separated;
        piece.Character = block.Character;
        piece.Block = index;
        piece.Row = static_cast<int>(y);
        piece.Width = block.Width;
        visitor.Piece(static_cast<const RowPiece&>(piece));
    };
    if (FHorizontal) {
        // Line j holds row minY + j of every block that reaches it, each after a separator;
        // trimmed, the first of a line goes without, and a block only gives its columns within
        // the bounds (none: the block is gone). A block without rows gives nothing.
        int64_t lines = 0;
        for (uint32_t index : FSequence) lines = std::max<int64_t>(lines, FBlocks[index].Height);
        if (FTrim) lines = FMaxY - FMinY + 1;
        for (int64_t j = 0; j < lines; ++j) {
            const int64_t y = FMinY + j;
            int64_t offset = 0;
            bool first = true;
            for (uint32_t index : FSequence) {
                const Block& block = FBlocks[index];
                const int64_t start = offset;
                offset += block.Width;
                if (y >= block.Height) continue;
                if (!FTrim) {
                    give(index, y, 0, block.Width, true);
                    continue;
                }
                const int64_t x0 = std::max(FMinX, start) - start;
                const int64_t x1 = std::min(FMaxX + 1, offset) - start;
                if (x1 <= x0) continue;
                give(index, y, x0, x1, !first);
                first = false;
            }
            if (!visitor.EndLine()) return false;
        }
        return true;
    }
    // Stacked: every row of every block in turn, trimmed to the bounds; a row left without
    // columns stays as an empty line.
    int64_t offset = 0;
    for (uint32_t index : FSequence) {
        const Block& block = FBlocks[index];
        if (block.Height == 0) continue;
        const int64_t start = offset;
        offset += block.Height;
        const int64_t y0 = std::max(FMinY, start) - start;
        const int64_t y1 = std::min(FMaxY + 1, offset) - start;
        const int64_t x1 = std::min<int64_t>(FMaxX + 1, block.Width);
        for (int64_t y = y0; y < y1; ++y) {
            if (x1 > FMinX) give(index, y, FMinX, x1, false);
            if (!visitor.EndLine()) return false;
        }
    }
    return true;
}

// The number of inked pixels in [from, to) of a row a bit a pixel.
size_t InkCount(const uint64_t* ink, int from, int to);

// Pixels into fill texts: SolidText for ink, BlankText elsewhere, written through a plain
// pointer into room the caller sized with Bytes.
class PixelFiller final {
public:
    explicit PixelFiller(const FillTexts& fill);

    size_t Bytes(const uint64_t* ink, int from, int to) const {
        const size_t inked = InkCount(ink, from, to);
        return inked * FSolid.size() + (static_cast<size_t>(to - from) - inked) * FBlank.size();
    }

    // The pixels [from, to) of a row; the end of what was written.
    char* Fill(char* out, const uint64_t* ink, int from, int to) const;

    const std::string& Solid() const { return FSolid; }
    const std::string& Blank() const { return FBlank; }

private:
    std::string FSolid;
    std::string FBlank;
    // For one-byte fills: the eight fill characters of every byte of pixels.
    const std::array<char, 256 * 8>* FEights = nullptr;
};

}  // namespace quillmere
