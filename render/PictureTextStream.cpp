// The engine's side for results of any size: how large picture text will be, known before it is
// drawn, and picture text handed out in slices as it is made.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "PackedCells_p.h"
#include "PictureTextEngine_p.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// The sink gets pieces of about this size.
constexpr size_t SliceBytes = 1u << 20;

// The cells drawn at a time while a text's cells are gathered: bounds what the drawing holds
// beside the packed ink.
constexpr size_t BatchCellBytes = 16u << 20;

uint64_t AddBounded(uint64_t a, uint64_t b) {
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t MultiplyBounded(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Collects picture text and hands it to the sink a slice at a time.
class SliceWriter final {
public:
    SliceWriter(const FillTexts& fill, const TextSink& sink) : FFill(fill), FSink(sink) {}

    bool Stopped() const { return FStopped; }

    void Append(std::string_view bytes) {
        FOut.append(bytes);
        if (FOut.size() >= SliceBytes) Flush();
    }

    // Columns [from, to) of a cell's row, one fill text a pixel.
    void AppendRow(const uint64_t* ink, int from, int to) {
        const std::string& solid = FFill.SolidText;
        const std::string& blank = FFill.BlankText;
        if (solid.size() == 1 && blank.size() == 1) {
            if (!FEights) FEights = EightsOf(solid[0], blank[0]);
            for (int x = from; x < to && !FStopped;) {
                const int count = std::min<int>(to - x, static_cast<int>(SliceBytes));
                const size_t start = FOut.size();
                FOut.resize(start + count);
                char* out = FOut.data() + start;
                const int end = x + count;
                // Bit by bit up to a whole byte of pixels, then eight pixels at a time.
                for (; x < end && (x & 7) != 0; ++x) *out++ = IsInk(ink, x) ? solid[0] : blank[0];
                for (; x + 8 <= end; x += 8, out += 8) {
                    const auto eight = static_cast<uint8_t>(ink[x >> 6] >> (x & 63));
                    std::memcpy(out, FEights->data() + size_t{eight} * 8, 8);
                }
                for (; x < end; ++x) *out++ = IsInk(ink, x) ? solid[0] : blank[0];
                if (FOut.size() >= SliceBytes) Flush();
            }
            return;
        }
        for (int x = from; x < to && !FStopped; ++x) Append(IsInk(ink, x) ? solid : blank);
    }

    bool Flush() {
        if (FStopped) return false;
        if (!FOut.empty() && !FSink(FOut)) FStopped = true;
        FOut.clear();
        return !FStopped;
    }

private:
    // The eight fill characters of every byte of pixels, for one-byte fills.
    // Made once a thread for the fills of the last call: many short texts in a row would
    // otherwise make it again each time.
    static const std::array<char, 256 * 8>* EightsOf(char solid, char blank) {
        struct Eights {
            bool Made = false;
            char Solid = 0;
            char Blank = 0;
            std::array<char, 256 * 8> Table;
        };
        thread_local Eights eights;
        if (!eights.Made || eights.Solid != solid || eights.Blank != blank) {
            for (size_t byte = 0; byte < 256; ++byte) {
                for (size_t bit = 0; bit < 8; ++bit) {
                    eights.Table[byte * 8 + bit] = (byte >> bit) & 1 ? solid : blank;
                }
            }
            eights = {true, solid, blank, eights.Table};
        }
        return &eights.Table;
    }

    const FillTexts& FFill;
    const TextSink& FSink;
    const std::array<char, 256 * 8>* FEights = nullptr;
    std::string FOut;
    bool FStopped = false;
};

}  // namespace

const PackedCells::Cell& PackedCells::Pack(char32_t character, const GlyphMask& mask) {
    Cell cell;
    cell.Width = std::max(mask.Width, 0);
    cell.Height = std::max(mask.Height, 0);
    cell.Words = (static_cast<size_t>(cell.Width) + 63) / 64;
    cell.Offset = FBits.size();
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
            cell.Ink.MaxX = std::max(cell.Ink.MaxX, from + 63 - __builtin_clzll(value));
        }
        if (inked) {
            cell.Ink.MinY = std::min(cell.Ink.MinY, y);
            cell.Ink.MaxY = y;
        }
    }
    FIndex[character] = FCells.size();
    FCells.push_back(cell);
    return FCells.back();
}

PackedCells& PictureTextEngine::Impl::PackedFor(const SizedFace& face) {
    if (!(face == FPackedFace) || FPacked.Bytes() > CacheBudgetBytes) {
        FPacked.Clear();
        FPackedFace = face;
    }
    return FPacked;
}

OutputSize PictureTextEngine::EstimateOutput(bool horizontal, std::string_view text,
                                             const FontSpec& font, const FillTexts& fill) {
    const SizedFace face = SizedFaceOf(font);
    const uint64_t pixelBytes = std::max(fill.SolidText.size(), fill.BlankText.size());
    const uint64_t separatorBytes = horizontal ? BlockSeparator.size() : 0;
    // Every distinct character sized once, then the characters summed in order.
    const std::u32string characters = DecodeUtf8(text);
    std::unordered_map<char32_t, uint32_t> indexOf;
    std::vector<char32_t> distinct;
    for (char32_t character : characters) {
        if (indexOf.try_emplace(character, distinct.size()).second) distinct.push_back(character);
    }
    const std::vector<CellSize> cells = FImpl->SizeAll(distinct, face);
    OutputSize size;
    for (char32_t character : characters) {
        const CellSize cell = cells[indexOf.find(character)->second];
        if (cell.Height <= 0) continue;  // an empty block adds nothing, not even a separator
        const uint64_t rowBytes = AddBounded(
            MultiplyBounded(static_cast<uint64_t>(cell.Width), pixelBytes), separatorBytes);
        size.Bytes = AddBounded(size.Bytes, MultiplyBounded(rowBytes, cell.Height));
        const auto rows = static_cast<uint64_t>(cell.Height);
        size.Lines = horizontal ? std::max(size.Lines, rows) : size.Lines + rows;
    }
    size.Bytes = AddBounded(size.Bytes, size.Lines);  // the line breaks
    return size;
}

bool PictureTextEngine::WriteText(bool horizontal, std::string_view text, const FontSpec& font,
                                  const FillTexts& fill, bool trim, const TextSink& sink) {
    const SizedFace face = SizedFaceOf(font);
    const std::u32string characters = DecodeUtf8(text);
    std::unordered_map<char32_t, uint32_t> indexOf;
    std::vector<char32_t> distinct;
    std::vector<uint32_t> sequence;
    sequence.reserve(characters.size());
    for (char32_t character : characters) {
        auto [entry, added] = indexOf.try_emplace(character, distinct.size());
        if (added) distinct.push_back(character);
        sequence.push_back(entry->second);
    }
    indexOf.clear();

    // Every distinct cell drawn at most once, a batch at a time on two threads as ComposeText
    // draws them, and kept with its ink a bit a pixel: a cell drawn again for every row it gives
    // would cost the drawing of the whole text over once the text's cells outgrow the glyph
    // cache. The packed cells stay for the next call, within a budget: many short texts in a row
    // cost no more than one long one.
    PackedCells& packed = FImpl->PackedFor(face);
    std::vector<char32_t> missing;
    for (char32_t character : distinct) {
        if (packed.Find(character) == nullptr) missing.push_back(character);
    }
    const int64_t em = std::clamp<int64_t>(face.Em, 1, 1 << 16);
    const size_t batchSize = static_cast<size_t>(
        std::clamp<int64_t>(static_cast<int64_t>(BatchCellBytes) / (em * em * 2), 1, 4096));
    for (size_t begin = 0; begin < missing.size(); begin += batchSize) {
        const size_t end = std::min(missing.size(), begin + batchSize);
        const std::vector<char32_t> batch(missing.begin() + static_cast<std::ptrdiff_t>(begin),
                                          missing.begin() + static_cast<std::ptrdiff_t>(end));
        FImpl->WithMasks(batch, face,
                         [&](size_t k, const GlyphMask& mask) { packed.Pack(batch[k], mask); });
    }
    // A cell's place among the packed ones, by its index among the distinct characters.
    std::vector<const PackedCells::Cell*> cellOf(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i) cellOf[i] = packed.Find(distinct[i]);
    const auto sizeOf = [&cellOf](uint32_t index) {
        return CellSize{cellOf[index]->Width, cellOf[index]->Height};
    };

    // The ink's bounds over the whole result, in pixels; the trimmed result keeps only these.
    int64_t minX = 0, maxX = INT64_MAX - 1, minY = 0, maxY = INT64_MAX - 1;
    if (trim) {
        minX = minY = INT64_MAX;
        maxX = maxY = -1;
        int64_t offset = 0;
        for (uint32_t index : sequence) {
            const CellSize size = sizeOf(index);
            if (size.Height == 0) continue;
            const InkBounds& ink = cellOf[index]->Ink;
            if (ink.MaxX >= 0) {
                minX = std::min<int64_t>(minX, horizontal ? offset + ink.MinX : ink.MinX);
                maxX = std::max<int64_t>(maxX, horizontal ? offset + ink.MaxX : ink.MaxX);
                minY = std::min<int64_t>(minY, horizontal ? ink.MinY : offset + ink.MinY);
                maxY = std::max<int64_t>(maxY, horizontal ? ink.MaxY : offset + ink.MaxY);
            }
            offset += horizontal ? size.Width : size.Height;
        }
        if (maxX < 0) return true;  // no ink anywhere: nothing is left
    }

    SliceWriter writer(fill, sink);
    if (horizontal) {
        // Line j holds row minY + j of every block that reaches it, each after a separator;
        // trimmed, the first of a line goes without, and a block only gives its columns
        // within the bounds (none: the block is gone).
        int64_t lines = 0;
        for (uint32_t index : sequence) lines = std::max<int64_t>(lines, sizeOf(index).Height);
        if (trim) lines = maxY - minY + 1;
        for (int64_t j = 0; j < lines && !writer.Stopped(); ++j) {
            const int64_t y = minY + j;
            bool first = true;
            int64_t offset = 0;
            for (uint32_t index : sequence) {
                const CellSize size = sizeOf(index);
                if (size.Height == 0) continue;
                const int64_t start = offset;
                offset += size.Width;
                if (y >= size.Height) continue;
                const int64_t x0 = std::max(minX, start) - start;
                const int64_t x1 = std::min(maxX + 1, start + size.Width) - start;
                if (trim && x1 <= x0) continue;
                if (!trim || !first) writer.Append(BlockSeparator);
                first = false;
                writer.AppendRow(packed.Row(*cellOf[index], static_cast<int>(y)),
                                 static_cast<int>(x0), static_cast<int>(x1));
                if (writer.Stopped()) break;
            }
            writer.Append("\n");
        }
    } else {
        // Every row of every block in turn, trimmed to the bounds; a row left without columns
        // stays as an empty line.
        int64_t offset = 0;
        for (uint32_t index : sequence) {
            if (writer.Stopped()) break;
            const CellSize size = sizeOf(index);
            if (size.Height == 0) continue;
            const int64_t start = offset;
            offset += size.Height;
            const int64_t y0 = std::max(minY, start) - start;
            const int64_t y1 = std::min(maxY + 1, start + size.Height) - start;
            const int64_t x1 = std::min<int64_t>(maxX + 1, size.Width);
            for (int64_t y = y0; y < y1 && !writer.Stopped(); ++y) {
                if (x1 > minX) {
                    writer.AppendRow(packed.Row(*cellOf[index], static_cast<int>(y)),
                                     static_cast<int>(minX), static_cast<int>(x1));
                }
                writer.Append("\n");
            }
        }
    }
    return writer.Flush();
}

}  // namespace quillmere
