// The engine's side for results of any size: how large picture text will be, known before it is
// drawn, and picture text handed out in slices as it is made.

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "PackedCells_p.h"
#include "PictureTextEngine_p.h"
#include "TextLayout_p.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// The sink gets pieces of about this size.
constexpr size_t SliceBytes = 1u << 20;

// Collects picture text and hands it to the sink a slice at a time.
class SliceWriter final {
public:
    // The chunk is the slice size divided by the longer fill text, at least one byte, so one chunk
    // of pixels fills about one slice. For example, fill texts of 3 and 1 bytes give 1048576 / 3 =
    // 349525 pixels a chunk.
    SliceWriter(const FillTexts& fill, const TextSink& sink)
        : FFiller(fill),
          FChunkPixels(static_cast<int>(
              SliceBytes / std::max<size_t>({fill.SolidText.size(), fill.BlankText.size(), 1}))),
          FSink(sink) {}

    bool Stopped() const { return FStopped; }

    // The buffer is handed on once it reaches a slice, so a slice can exceed SliceBytes by the
    // last piece appended.
    void Append(std::string_view bytes) {
        FOut.append(bytes);
        if (FOut.size() >= SliceBytes) Flush();
    }

    // Pixels [from, to) of a row, one fill text a pixel, a slice's worth at a time.
    void AppendPixels(const uint64_t* ink, int from, int to) {
        // The loop ends as soon as the sink has refused a slice, so no more pixels are filled for
        // it.
        for (int x = from; x < to && !FStopped;) {
            const int end = x + std::min(to - x, FChunkPixels);
            const size_t start = FOut.size();
            // Bytes gives the exact length of these pixels, and the buffer is grown to it first
            // because Fill writes straight into that memory.
            FOut.resize(start + FFiller.Bytes(ink, x, end));
            FFiller.Fill(FOut.data() + start, ink, x, end);
            x = end;
            if (FOut.size() >= SliceBytes) Flush();
        }
    }

    // LaidOutText::ForEachPiece calls Piece and EndLine; the block separator goes before a piece
    // only where the layout marks it separated.
    void Piece(const RowPiece& piece) {
        if (piece.Separated) Append(BlockSeparator);
        AppendPixels(piece.Ink, piece.From, piece.To);
    }

    // Its result tells the layout whether the sink still takes text.
    bool EndLine() {
        Append("\n");
        return !FStopped;
    }

    // An empty buffer is never sent. Once the sink returns false, every later Flush returns false
    // and nothing more reaches the sink.
    bool Flush() {
        if (FStopped) return false;
        if (!FOut.empty() && !FSink(FOut)) FStopped = true;
        FOut.clear();
        return !FStopped;
    }

private:
    const PixelFiller FFiller;
    const int FChunkPixels;
    const TextSink& FSink;
    std::string FOut;
    bool FStopped = false;
};

}  // namespace

// Each row becomes Words 64-bit words, and the lowest bit of a word is its leftmost pixel. For
// example, width 70 gives 2 words, and ink at x = 65 sets bit 1 of word 1.
const PackedCells::Cell& PackedCells::Pack(char32_t character, const GlyphMask& mask) {
    Cell cell;
    cell.Width = std::max(mask.Width, 0);
    cell.Height = std::max(mask.Height, 0);
    cell.Words = (static_cast<size_t>(cell.Width) + 63) / 64;
    cell.Offset = FBits.size();
    // The returned cell refers into FCells, and a later Pack may move the vector's elements.
    FBits.resize(FBits.size() + cell.Words * static_cast<size_t>(cell.Height));
    uint64_t* bits = FBits.data() + cell.Offset;
    for (int y = 0; y < cell.Height; ++y) {
        const uint8_t* ink = mask.Ink.data() + static_cast<size_t>(y) * mask.Width;
        uint64_t* row = bits + static_cast<size_t>(y) * cell.Words;
        bool inked = false;
        for (size_t word = 0; word < cell.Words; ++word) {
            const int from = static_cast<int>(word * 64);
            const int to = std::min(cell.Width, from + 64);
            uint64_t value = 0;
            for (int x = from; x < to; ++x) value |= uint64_t{ink[x] != 0} << (x - from);
            row[word] = value;
            if (value == 0) continue;
            inked = true;
            cell.Ink.MinX = std::min(cell.Ink.MinX, from + __builtin_ctzll(value));
            // The highest set bit is 63 minus the leading zeros, so ink at bit 1 of word 1 gives
            // MaxX = 64 + 1 = 65.
            cell.Ink.MaxX = std::max(cell.Ink.MaxX, from + 63 - __builtin_clzll(value));
        }
        if (inked) {
            cell.Ink.MinY = std::min(cell.Ink.MinY, y);
            // Rows go downward, so the last inked row seen is always the lowest.
            cell.Ink.MaxY = y;
        }
    }
    FIndex[character] = FCells.size();
    FCells.push_back(cell);
    return FCells.back();
}

PackedCells& PictureTextEngine::Impl::PackedFor(const SizedFace& face) {
    // The check runs only when a call starts, so the cells a call packs stay until it ends.
    if (!(face == FPackedFace) || FPacked.Bytes() > CacheBudgetBytes) {
        FPacked.Clear();
        FPackedFace = face;
    }
    return FPacked;
}

OutputSize PictureTextEngine::EstimateOutput(bool horizontal, std::string_view text,
                                             const FontSpec& font, const FillTexts& fill) {
    const SizedFace face = SizedFaceOf(font);
    // Every pixel counts as the longer fill text, so the size is an upper bound when the two texts
    // differ.
    PictureMeasure measure(horizontal, std::max(fill.SolidText.size(), fill.BlankText.size()));
    // Every distinct character sized once, then the characters summed in order.
    const std::u32string characters = DecodeUtf8(text);
    std::unordered_map<char32_t, uint32_t> indexOf;
    std::vector<char32_t> distinct;
    for (char32_t character : characters) {
        // Only a character's first occurrence is added, and its index is its place in distinct.
        if (indexOf.try_emplace(character, distinct.size()).second) distinct.push_back(character);
    }
    const std::vector<CellSize> cells = FImpl->SizeAll(distinct, face);
    for (char32_t character : characters) {
        const CellSize cell = cells[indexOf.find(character)->second];
        measure.Add(cell.Width, cell.Height);
    }
    OutputSize size;
    size.Bytes = measure.Bytes();
    size.Lines = measure.Lines();
    return size;
}

bool PictureTextEngine::WriteText(bool horizontal, std::string_view text, const FontSpec& font,
                                  const FillTexts& fill, bool trim, const TextSink& sink) {
    const LaidOutText laid = FImpl->LayOut(horizontal, DecodeUtf8(text), SizedFaceOf(font), trim);
    SliceWriter writer(fill, sink);
    laid.ForEachPiece(writer);
    // This last Flush sends what remains. WriteText is true only if the sink took every slice.
    return writer.Flush();
}

}  // namespace quillmere
