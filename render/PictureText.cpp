#include "PictureTextEngine_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <utility>

#include "Utf8.h"

namespace quillmere {

namespace {

// Eight pixels at a time: each byte of `ink` that is not zero takes `solid`, the others `blank`.
// The bytes are handled as one 64-bit word, so the loop needs no vector instructions to be fast
// and its stores cannot alias what it reads.
void FillSingleBytes(char* out, const uint8_t* ink, size_t count, char solid, char blank) {
    constexpr uint64_t Ones = 0x0101010101010101ull;
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t blanks = Ones * static_cast<uint8_t>(blank);
    const uint64_t differ = blanks ^ (Ones * static_cast<uint8_t>(solid));
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t word;
        std::memcpy(&word, ink + x, 8);
        // The high bit of every byte that is not zero, then 0xFF in each such byte.
        const uint64_t nonZero = ((((word & Low7) + Low7) | word) >> 7) & Ones;
        const uint64_t bytes = blanks ^ (differ & (nonZero * 0xFF));
        std::memcpy(out + x, &bytes, 8);
    }
    for (; x < count; ++x) out[x] = ink[x] != 0 ? solid : blank;
}

// Fill texts of the same length, known when compiled: each pixel is one fixed-size copy.
template <size_t Length>
char* FillFixed(char* out, const uint8_t* ink, size_t count, const char* solid, const char* blank) {
    for (size_t x = 0; x < count; ++x, out += Length) {
        std::memcpy(out, ink[x] != 0 ? solid : blank, Length);
    }
    return out;
}

// A glyph block in fill texts: the rows stored back to back, each optionally led by a prefix.
// The bytes are counted first and written once through a plain pointer.
class FilledBlock final {
public:
    FilledBlock(const GlyphMask& mask, const FillTexts& fill, std::string_view prefix) {
        const size_t width = static_cast<size_t>(mask.Width);
        const size_t height = static_cast<size_t>(mask.Height);
        const std::string_view solid = fill.SolidText, blank = fill.BlankText;
        size_t inked = 0;
        for (uint8_t pixel : mask.Ink) inked += pixel != 0 ? 1 : 0;
        FSize =
            height * prefix.size() + inked * solid.size() + (width * height - inked) * blank.size();
        FData = std::make_unique_for_overwrite<char[]>(FSize);
        FRowStart.resize(height + 1);
        char* const begin = FData.get();
        char* out = begin;
        for (size_t y = 0; y < height; ++y) {
            FRowStart[y] = static_cast<size_t>(out - begin);
            if (!prefix.empty()) std::memcpy(out, prefix.data(), prefix.size());
            out += prefix.size();
            const uint8_t* ink = mask.Ink.data() + y * width;
            if (solid.size() == 1 && blank.size() == 1) {
                FillSingleBytes(out, ink, width, solid[0], blank[0]);
                out += width;
            } else if (solid.size() == blank.size() && solid.size() == 2) {
                out = FillFixed<2>(out, ink, width, solid.data(), blank.data());
            } else if (solid.size() == blank.size() && solid.size() == 3) {
                out = FillFixed<3>(out, ink, width, solid.data(), blank.data());
            } else if (solid.size() == blank.size() && solid.size() == 4) {
                out = FillFixed<4>(out, ink, width, solid.data(), blank.data());
            } else {
                for (size_t x = 0; x < width; ++x) {
                    const std::string_view text = ink[x] != 0 ? solid : blank;
                    if (!text.empty()) std::memcpy(out, text.data(), text.size());
                    out += text.size();
                }
            }
        }
        FRowStart[height] = static_cast<size_t>(out - begin);
    }

    size_t Rows() const { return FRowStart.size() - 1; }
    size_t Bytes() const { return FSize + FRowStart.size() * sizeof(size_t); }
    // Rows from the given one on lose their prefix.
    void DropPrefixFrom(size_t row, size_t bytes) { FDropFrom = row, FDropped = bytes; }
    std::string_view Row(size_t j) const {
        const size_t dropped = j >= FDropFrom ? FDropped : 0;
        return {FData.get() + FRowStart[j] + dropped, FRowStart[j + 1] - FRowStart[j] - dropped};
    }

private:
    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    std::vector<size_t> FRowStart;
    size_t FDropFrom = SIZE_MAX;
    size_t FDropped = 0;
};

// Side by side: line j is, for every block that has a row j, the separator and that row.
// Stacked: every row of every block, in order. A block without rows contributes nothing.
TextLines Compose(bool horizontal, const std::vector<const FilledBlock*>& blocks,
                  const std::vector<uint32_t>& sequence) {
    std::vector<const FilledBlock*> order;
    order.reserve(sequence.size());
    for (uint32_t index : sequence) order.push_back(blocks[index]);

    std::vector<size_t> lengths;
    if (!horizontal) {
        for (const FilledBlock* block : order) {
            for (size_t j = 0; j < block->Rows(); ++j) lengths.push_back(block->Row(j).size());
        }
        TextLines lines = TextLines::WithLineLengths(lengths);
        size_t line = 0;
        for (const FilledBlock* block : order) {
            for (size_t j = 0; j < block->Rows(); ++j, ++line) {
                const std::string_view row = block->Row(j);
                std::memcpy(lines.MutableLine(line), row.data(), row.size());
            }
        }
        return lines;
    }

    std::vector<size_t> uses(blocks.size(), 0);
    for (uint32_t index : sequence) ++uses[index];
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (uses[b] == 0) continue;
        if (lengths.size() < blocks[b]->Rows()) lengths.resize(blocks[b]->Rows(), 0);
        for (size_t j = 0; j < blocks[b]->Rows(); ++j) {
            lengths[j] += uses[b] * blocks[b]->Row(j).size();
        }
    }
    TextLines lines = TextLines::WithLineLengths(lengths);
    for (size_t j = 0; j < lengths.size(); ++j) {
        char* out = lines.MutableLine(j);
        for (const FilledBlock* block : order) {
            if (j >= block->Rows()) continue;
            const std::string_view row = block->Row(j);
            std::memcpy(out, row.data(), row.size());
            out += row.size();
        }
    }
    return lines;
}

GlyphMask Crop(const GlyphMask& mask, int x0, int x1, int y0, int y1) {
    GlyphMask result;
    x1 = std::min(x1, mask.Width);
    y1 = std::min(y1, mask.Height);
    if (x1 <= x0 || y1 <= y0) {
        // Rows may survive with no column left: they stay as empty rows.
        result.Height = std::max(0, y1 - y0);
        return result;
    }
    result.Width = x1 - x0;
    result.Height = y1 - y0;
    result.Ink.reserve(static_cast<size_t>(result.Width) * result.Height);
    for (int y = y0; y < y1; ++y) {
        const auto* row = mask.Ink.data() + static_cast<size_t>(y) * mask.Width;
        result.Ink.insert(result.Ink.end(), row + x0, row + x1);
    }
    return result;
}

// The cells of every character in order, cut to the ink's bounding box over the whole result.
// Side by side the cells stand in one row of pixel columns; stacked, in one column of pixel rows.
std::vector<GlyphMask> TrimCells(bool horizontal, const std::vector<const GlyphMask*>& cells) {
    int minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
    int64_t offset = 0;
    for (const GlyphMask* cell : cells) {
        if (cell->Height == 0) continue;
        for (int y = 0; y < cell->Height; ++y) {
            for (int x = 0; x < cell->Width; ++x) {
                if (!cell->IsInk(x, y)) continue;
                const int64_t gx = horizontal ? offset + x : x;
                const int64_t gy = horizontal ? y : offset + y;
                minX = static_cast<int>(std::min<int64_t>(minX, gx));
                maxX = static_cast<int>(std::max<int64_t>(maxX, gx));
                minY = static_cast<int>(std::min<int64_t>(minY, gy));
                maxY = static_cast<int>(std::max<int64_t>(maxY, gy));
            }
        }
        offset += horizontal ? cell->Width : cell->Height;
    }
    std::vector<GlyphMask> trimmed;
    if (maxX < 0) return trimmed;  // no ink anywhere: nothing is left
    offset = 0;
    for (const GlyphMask* cell : cells) {
        if (cell->Height == 0) continue;
        const int64_t start = offset;
        offset += horizontal ? cell->Width : cell->Height;
        if (horizontal) {
            const int64_t x0 = std::max<int64_t>(minX, start);
            const int64_t x1 = std::min<int64_t>(maxX + 1, offset);
            if (x1 <= x0) continue;
            trimmed.push_back(Crop(*cell, static_cast<int>(x0 - start),
                                   static_cast<int>(x1 - start), minY, maxY + 1));
        } else {
            const int64_t y0 = std::max<int64_t>(minY, start);
            const int64_t y1 = std::min<int64_t>(maxY + 1, offset);
            if (y1 <= y0) continue;
            trimmed.push_back(Crop(*cell, minX, maxX + 1, static_cast<int>(y0 - start),
                                   static_cast<int>(y1 - start)));
        }
    }
    return trimmed;
}

}  // namespace

struct PictureTextEngine::Impl::FilledCache {
    // The filled blocks of the last face, size, fill texts and arrangement, so that many short
    // texts in a row fill each character once, as one long text does.
    struct FilledKey {
        SizedFace Face;
        std::string Solid, Blank, Prefix;
        bool operator==(const FilledKey&) const = default;
    };
    FilledKey FilledFor;
    std::unordered_map<char32_t, FilledBlock> Filled;
    size_t FilledBytes = 0;

    // The filled blocks kept for these settings; those of other settings are dropped.
    std::unordered_map<char32_t, FilledBlock>& FilledBlocks(FilledKey key) {
        if (!(key == FilledFor) || FilledBytes > CacheBudgetBytes) {
            Filled.clear();
            FilledBytes = 0;
            FilledFor = std::move(key);
        }
        return Filled;
    }

    // Keeps a new block within the budget, or else in `overflow` for this call only.
    const FilledBlock* Keep(char32_t character, FilledBlock block,
                            std::deque<FilledBlock>& overflow) {
        if (FilledBytes + block.Bytes() <= CacheBudgetBytes) {
            FilledBytes += block.Bytes();
            return &Filled.insert_or_assign(character, std::move(block)).first->second;
        }
        return &overflow.emplace_back(std::move(block));
    }
};

// Defined here, where the filled blocks' cache is a complete type.
PictureTextEngine::Impl::Impl() : FFilled(std::make_unique<FilledCache>()) {}

PictureTextEngine::Impl::~Impl() = default;

PictureTextEngine::PictureTextEngine() : FImpl(std::make_unique<Impl>()) {}

PictureTextEngine::~PictureTextEngine() = default;

TextLines PictureTextEngine::RenderGlyph(char32_t character, const FontSpec& font,
                                         const FillTexts& fill) {
    const SizedFace face = SizedFaceOf(font);
    const FilledBlock block(FImpl->CachedMask(character, face), fill, std::string_view());
    return Compose(false, {&block}, {0});
}

TextLines PictureTextEngine::ComposeText(bool horizontal, std::string_view text,
                                         const FontSpec& font, const FillTexts& fill, bool trim) {
    const SizedFace face = SizedFaceOf(font);
    const std::u32string characters = DecodeUtf8(text);
    const std::string_view prefix = horizontal ? BlockSeparator : std::string_view();
    std::vector<uint32_t> sequence;
    sequence.reserve(characters.size());

    if (!trim) {
        // Each distinct character is drawn and filled once, however often it occurs.
        std::unordered_map<char32_t, uint32_t> indexOf;
        std::vector<char32_t> distinct;
        for (char32_t character : characters) {
            auto [entry, added] = indexOf.try_emplace(character, distinct.size());
            if (added) distinct.push_back(character);
            sequence.push_back(entry->second);
        }
        auto& filled = FImpl->FFilled->FilledBlocks(
            {face, fill.SolidText, fill.BlankText, std::string(prefix)});
        std::vector<const FilledBlock*> blocks(distinct.size(), nullptr);
        std::vector<size_t> unfilled;
        for (size_t i = 0; i < distinct.size(); ++i) {
            const auto found = filled.find(distinct[i]);
            if (found != filled.end()) {
                blocks[i] = &found->second;
            } else {
                unfilled.push_back(i);
            }
        }
        // Characters not drawn yet are drawn a batch at a time, the batch kept within the
        // cache's budget, then filled in order.
        const int64_t em = std::clamp<int64_t>(face.Em, 1, 1 << 16);
        const size_t batchSize = static_cast<size_t>(
            std::clamp<int64_t>(static_cast<int64_t>(CacheBudgetBytes) / (em * em * 2), 1, 4096));
        std::deque<FilledBlock> overflow;
        for (size_t begin = 0; begin < unfilled.size(); begin += batchSize) {
            const size_t end = std::min(unfilled.size(), begin + batchSize);
            std::vector<char32_t> batch;
            for (size_t k = begin; k < end; ++k) batch.push_back(distinct[unfilled[k]]);
            FImpl->WithMasks(batch, face, [&](size_t k, const GlyphMask& mask) {
                blocks[unfilled[begin + k]] =
                    FImpl->FFilled->Keep(batch[k], FilledBlock(mask, fill, prefix), overflow);
            });
        }
        return Compose(horizontal, blocks, sequence);
    }

    std::unordered_map<char32_t, GlyphMask> distinct;
    for (char32_t character : characters) {
        if (!distinct.count(character)) {
            distinct.emplace(character, FImpl->CachedMask(character, face));
        }
    }
    std::vector<const GlyphMask*> cells;
    cells.reserve(characters.size());
    for (char32_t character : characters) cells.push_back(&distinct.at(character));
    std::deque<FilledBlock> blocks;
    for (const GlyphMask& cell : TrimCells(horizontal, cells)) {
        sequence.push_back(static_cast<uint32_t>(blocks.size()));
        blocks.emplace_back(cell, fill, prefix);
    }
    // Side by side, the first separator of every line stood left of the first inked column.
    size_t linesStarted = 0;
    for (FilledBlock& block : blocks) {
        if (!horizontal || block.Rows() <= linesStarted) continue;
        block.DropPrefixFrom(linesStarted, BlockSeparator.size());
        linesStarted = block.Rows();
    }
    std::vector<const FilledBlock*> pointers;
    for (const FilledBlock& block : blocks) pointers.push_back(&block);
    return Compose(horizontal, pointers, sequence);
}

}  // namespace quillmere
