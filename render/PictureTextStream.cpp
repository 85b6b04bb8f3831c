// The engine's side for results of any size: how large picture text will be, known before it is
// drawn, and picture text handed out in slices as it is made.

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "PictureTextEngine_p.h"
#include "Utf8.h"

namespace quillmere {

namespace {

constexpr std::string_view Separator = "  ";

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

// Where a cell has ink: the first and last inked column and row, MaxX -1 for none.
struct InkBounds {
    int MinX = INT_MAX;
    int MaxX = -1;
    int MinY = INT_MAX;
    int MaxY = -1;
};

InkBounds InkOf(const GlyphMask& mask) {
    InkBounds bounds;
    for (int y = 0; y < mask.Height; ++y) {
        for (int x = 0; x < mask.Width; ++x) {
            if (!mask.IsInk(x, y)) continue;
            bounds.MinX = std::min(bounds.MinX, x);
            bounds.MaxX = std::max(bounds.MaxX, x);
            bounds.MinY = std::min(bounds.MinY, y);
            bounds.MaxY = std::max(bounds.MaxY, y);
        }
    }
    return bounds;
}

// The ink of a text's distinct cells, a bit a pixel, each cell drawn once: the writing reads
// any row of any cell in any order, whatever the glyph cache keeps meanwhile. A bit a pixel
// holds an eighth of what the picture text of the same cells takes at the least.
class PackedCells final {
public:
    explicit PackedCells(size_t count) : FCells(count) {}

    void Pack(size_t index, const GlyphMask& mask) {
        Cell& cell = FCells[index];
        cell.Width = mask.Width;
        cell.Height = mask.Height;
        cell.Words = (static_cast<size_t>(std::max(mask.Width, 0)) + 63) / 64;
        cell.Offset = FBits.size();
        FBits.resize(FBits.size() + cell.Words * static_cast<size_t>(std::max(mask.Height, 0)));
        uint64_t* bits = FBits.data() + cell.Offset;
        for (int y = 0; y < mask.Height; ++y) {
            const uint8_t* ink = mask.Ink.data() + static_cast<size_t>(y) * mask.Width;
            uint64_t* row = bits + static_cast<size_t>(y) * cell.Words;
            for (int x = 0; x < mask.Width; ++x) {
                if (ink[x]) row[x >> 6] |= uint64_t{1} << (x & 63);
            }
        }
    }

    // Row y of cell `index`: bit x % 64 of word x / 64 is pixel x.
    const uint64_t* Row(size_t index, int y) const {
        const Cell& cell = FCells[index];
        return FBits.data() + cell.Offset + static_cast<size_t>(y) * cell.Words;
    }

private:
    struct Cell {
        int Width = 0;
        int Height = 0;
        size_t Offset = 0;
        size_t Words = 0;  // a row's
    };
    std::vector<Cell> FCells;
    std::vector<uint64_t> FBits;
};

bool IsInk(const uint64_t* row, int x) { return (row[x >> 6] >> (x & 63)) & 1; }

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
    static std::unique_ptr<std::array<char, 256 * 8>> EightsOf(char solid, char blank) {
        auto eights = std::make_unique<std::array<char, 256 * 8>>();
        for (size_t byte = 0; byte < 256; ++byte) {
            for (size_t bit = 0; bit < 8; ++bit) {
                (*eights)[byte * 8 + bit] = (byte >> bit) & 1 ? solid : blank;
            }
        }
        return eights;
    }

    const FillTexts& FFill;
    const TextSink& FSink;
    std::unique_ptr<std::array<char, 256 * 8>> FEights;
    std::string FOut;
    bool FStopped = false;
};

}  // namespace

OutputSize PictureTextEngine::EstimateOutput(bool horizontal, std::string_view text,
                                             const FontSpec& font, const FillTexts& fill) {
    const SizedFace face = SizedFaceOf(font);
    const uint64_t pixelBytes = std::max(fill.SolidText.size(), fill.BlankText.size());
    const uint64_t separatorBytes = horizontal ? Separator.size() : 0;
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

    // Every distinct cell drawn once, a batch at a time on two threads as ComposeText draws them,
    // and its ink kept a bit a pixel with its size (and bounds, to trim). A cell drawn again for
    // every row it gives would cost the drawing of the whole text over once the text's cells
    // outgrow the glyph cache.
    std::vector<CellSize> sizes(distinct.size());
    std::vector<InkBounds> inks(trim ? distinct.size() : 0);
    PackedCells cells(distinct.size());
    const int64_t em = std::clamp<int64_t>(face.Em, 1, 1 << 16);
    const size_t batchSize = static_cast<size_t>(
        std::clamp<int64_t>(static_cast<int64_t>(BatchCellBytes) / (em * em * 2), 1, 4096));
    for (size_t begin = 0; begin < distinct.size(); begin += batchSize) {
        const size_t end = std::min(distinct.size(), begin + batchSize);
        const std::vector<char32_t> batch(distinct.begin() + static_cast<std::ptrdiff_t>(begin),
                                          distinct.begin() + static_cast<std::ptrdiff_t>(end));
        FImpl->WithMasks(batch, face, [&](size_t k, const GlyphMask& mask) {
            const size_t i = begin + k;
            sizes[i] = {mask.Width, mask.Height};
            if (trim) inks[i] = InkOf(mask);
            cells.Pack(i, mask);
        });
    }

    // The ink's bounds over the whole result, in pixels; the trimmed result keeps only these.
    int64_t minX = 0, maxX = INT64_MAX - 1, minY = 0, maxY = INT64_MAX - 1;
    if (trim) {
        minX = minY = INT64_MAX;
        maxX = maxY = -1;
        int64_t offset = 0;
        for (uint32_t index : sequence) {
            const CellSize size = sizes[index];
            if (size.Height == 0) continue;
            const InkBounds& ink = inks[index];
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
        for (uint32_t index : sequence) lines = std::max<int64_t>(lines, sizes[index].Height);
        if (trim) lines = maxY - minY + 1;
        for (int64_t j = 0; j < lines && !writer.Stopped(); ++j) {
            const int64_t y = minY + j;
            bool first = true;
            int64_t offset = 0;
            for (uint32_t index : sequence) {
                const CellSize size = sizes[index];
                if (size.Height == 0) continue;
                const int64_t start = offset;
                offset += size.Width;
                if (y >= size.Height) continue;
                const int64_t x0 = std::max(minX, start) - start;
                const int64_t x1 = std::min(maxX + 1, start + size.Width) - start;
                if (trim && x1 <= x0) continue;
                if (!trim || !first) writer.Append(Separator);
                first = false;
                writer.AppendRow(cells.Row(index, static_cast<int>(y)), static_cast<int>(x0),
                                 static_cast<int>(x1));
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
            const CellSize size = sizes[index];
            if (size.Height == 0) continue;
            const int64_t start = offset;
            offset += size.Height;
            const int64_t y0 = std::max(minY, start) - start;
            const int64_t y1 = std::min(maxY + 1, start + size.Height) - start;
            const int64_t x1 = std::min<int64_t>(maxX + 1, size.Width);
            for (int64_t y = y0; y < y1 && !writer.Stopped(); ++y) {
                if (x1 > minX) {
                    writer.AppendRow(cells.Row(index, static_cast<int>(y)), static_cast<int>(minX),
                                     static_cast<int>(x1));
                }
                writer.Append("\n");
            }
        }
    }
    return writer.Flush();
}

}  // namespace quillmere
