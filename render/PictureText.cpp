#include "PictureText.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Utf8.h"

namespace quillmere {

namespace {

constexpr std::string_view Separator = "  ";

// Drawn cells are kept up to this many bytes; past it the cache starts over.
constexpr size_t CacheBudgetBytes = 32u << 20;

// Fewer characters than this to draw are not worth a second thread.
constexpr size_t ParallelDrawMinimum = 64;

// The processors this process may run on, which can be fewer than the machine has.
unsigned UsableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// A glyph block in fill texts: the rows stored back to back, each optionally led by a prefix.
class FilledBlock final {
public:
    FilledBlock(const GlyphMask& mask, const FillTexts& fill, std::string_view prefix) {
        const size_t perRow = prefix.size() +
                              static_cast<size_t>(mask.Width) *
                                  std::max(fill.SolidText.size(), fill.BlankText.size());
        FData.reserve(perRow * mask.Height);
        FRowStart.reserve(mask.Height + 1);
        // One byte a pixel, the common case, is written straight; longer fill texts appended.
        const bool singleBytes = fill.SolidText.size() == 1 && fill.BlankText.size() == 1;
        for (int y = 0; y < mask.Height; ++y) {
            FRowStart.push_back(FData.size());
            FData.append(prefix);
            const uint8_t* ink = mask.Ink.data() + static_cast<size_t>(y) * mask.Width;
            if (singleBytes) {
                const size_t start = FData.size();
                FData.resize(start + mask.Width);
                for (int x = 0; x < mask.Width; ++x) {
                    FData[start + x] = ink[x] ? fill.SolidText[0] : fill.BlankText[0];
                }
                continue;
            }
            for (int x = 0; x < mask.Width; ++x) {
                FData.append(ink[x] ? fill.SolidText : fill.BlankText);
            }
        }
        FRowStart.push_back(FData.size());
    }

    size_t Rows() const { return FRowStart.size() - 1; }
    // Rows from the given one on lose their prefix.
    void DropPrefixFrom(size_t row, size_t bytes) { FDropFrom = row, FDropped = bytes; }
    std::string_view Row(size_t j) const {
        const size_t dropped = j >= FDropFrom ? FDropped : 0;
        return std::string_view(FData).substr(FRowStart[j] + dropped,
                                              FRowStart[j + 1] - FRowStart[j] - dropped);
    }

private:
    std::string FData;
    std::vector<size_t> FRowStart;
    size_t FDropFrom = 0;
    size_t FDropped = 0;
};

// Side by side: line j is, for every block that has a row j, the separator and that row.
// Stacked: every row of every block, in order. A block without rows contributes nothing.
TextLines Compose(bool horizontal, const std::vector<FilledBlock>& blocks,
                  const std::vector<uint32_t>& sequence) {
    std::vector<const FilledBlock*> order;
    order.reserve(sequence.size());
    for (uint32_t index : sequence) order.push_back(&blocks[index]);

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
        if (lengths.size() < blocks[b].Rows()) lengths.resize(blocks[b].Rows(), 0);
        for (size_t j = 0; j < blocks[b].Rows(); ++j) {
            lengths[j] += uses[b] * blocks[b].Row(j).size();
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

struct PictureTextEngine::Cache {
    // By face name, font file and em height.
    std::map<std::tuple<std::string, std::string, int64_t>, std::unordered_map<char32_t, GlyphMask>>
        Masks;
    size_t Bytes = 0;
};

PictureTextEngine::PictureTextEngine() : FCache(std::make_unique<Cache>()) {}

PictureTextEngine::~PictureTextEngine() = default;

std::string PictureTextEngine::FontFileFor(const std::string& faceName) {
    return FRasterizer.FontFileFor(faceName);
}

const GlyphMask* PictureTextEngine::FindMask(char32_t character, const FontSpec& font) const {
    auto sized = FCache->Masks.find({font.Name, font.File, EmPixels(font.Points, font.Ppi)});
    if (sized == FCache->Masks.end()) return nullptr;
    auto found = sized->second.find(character);
    return found != sized->second.end() ? &found->second : nullptr;
}

const GlyphMask& PictureTextEngine::StoreMask(char32_t character, const FontSpec& font,
                                              GlyphMask mask) {
    const size_t bytes = mask.Ink.size() + sizeof(GlyphMask) + 32;
    if (FCache->Bytes + bytes > CacheBudgetBytes) {
        FCache->Masks.clear();
        FCache->Bytes = 0;
    }
    FCache->Bytes += bytes;
    auto& sized = FCache->Masks[{font.Name, font.File, EmPixels(font.Points, font.Ppi)}];
    return sized.insert_or_assign(character, std::move(mask)).first->second;
}

const GlyphMask& PictureTextEngine::CachedMask(char32_t character, const FontSpec& font) {
    if (const GlyphMask* mask = FindMask(character, font)) return *mask;
    return StoreMask(
        character, font,
        FRasterizer.Rasterize(character, font.Name, EmPixels(font.Points, font.Ppi), font.File));
}

std::vector<GlyphMask> PictureTextEngine::DrawAll(const std::vector<char32_t>& characters,
                                                  const FontSpec& font) {
    const int64_t em = EmPixels(font.Points, font.Ppi);
    std::vector<GlyphMask> masks(characters.size());
    auto draw = [&](GlyphRasterizer& rasterizer, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            masks[i] = rasterizer.Rasterize(characters[i], font.Name, em, font.File);
        }
    };
    // Each thread has its own FreeType library and faces; fontconfig is safe to share.
    const size_t half = characters.size() / 2;
    static const unsigned processors = UsableProcessors();
    if (characters.size() < ParallelDrawMinimum || processors < 2) {
        draw(FRasterizer, 0, characters.size());
        return masks;
    }
    if (!FHelperRasterizer) FHelperRasterizer = std::make_unique<GlyphRasterizer>();
    std::thread helper(draw, std::ref(*FHelperRasterizer), half, characters.size());
    draw(FRasterizer, 0, half);
    helper.join();
    return masks;
}

TextLines PictureTextEngine::RenderGlyph(char32_t character, const FontSpec& font,
                                         const FillTexts& fill) {
    std::vector<FilledBlock> blocks;
    blocks.emplace_back(CachedMask(character, font), fill, std::string_view());
    return Compose(false, blocks, {0});
}

TextLines PictureTextEngine::ComposeText(bool horizontal, std::string_view text,
                                         const FontSpec& font, const FillTexts& fill, bool trim) {
    const std::u32string characters = DecodeUtf8(text);
    const std::string_view prefix = horizontal ? Separator : std::string_view();
    std::vector<FilledBlock> blocks;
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
        // Characters not drawn yet are drawn a batch at a time, the batch kept within the
        // cache's budget, then filled in order.
        const int64_t em = std::clamp<int64_t>(EmPixels(font.Points, font.Ppi), 1, 1 << 16);
        const size_t batchSize = static_cast<size_t>(
            std::clamp<int64_t>(static_cast<int64_t>(CacheBudgetBytes) / (em * em * 2), 1, 4096));
        blocks.reserve(distinct.size());
        for (size_t begin = 0; begin < distinct.size(); begin += batchSize) {
            const size_t end = std::min(distinct.size(), begin + batchSize);
            std::vector<char32_t> missing;
            for (size_t i = begin; i < end; ++i) {
                if (FindMask(distinct[i], font) == nullptr) missing.push_back(distinct[i]);
            }
            std::vector<GlyphMask> drawn = DrawAll(missing, font);
            size_t next = 0;
            for (size_t i = begin; i < end; ++i) {
                const GlyphMask* mask = FindMask(distinct[i], font);
                if (mask == nullptr) {
                    // Drawn in this batch, or cached when the batch began and dropped since.
                    mask = next < missing.size() && missing[next] == distinct[i]
                               ? &StoreMask(distinct[i], font, std::move(drawn[next++]))
                               : &CachedMask(distinct[i], font);
                }
                blocks.emplace_back(*mask, fill, prefix);
            }
        }
        return Compose(horizontal, blocks, sequence);
    }

    std::unordered_map<char32_t, GlyphMask> distinct;
    for (char32_t character : characters) {
        if (!distinct.count(character)) distinct.emplace(character, CachedMask(character, font));
    }
    std::vector<const GlyphMask*> cells;
    cells.reserve(characters.size());
    for (char32_t character : characters) cells.push_back(&distinct.at(character));
    for (const GlyphMask& cell : TrimCells(horizontal, cells)) {
        sequence.push_back(static_cast<uint32_t>(blocks.size()));
        blocks.emplace_back(cell, fill, prefix);
    }
    // Side by side, the first separator of every line stood left of the first inked column.
    size_t linesStarted = 0;
    for (FilledBlock& block : blocks) {
        if (!horizontal || block.Rows() <= linesStarted) continue;
        block.DropPrefixFrom(linesStarted, Separator.size());
        linesStarted = block.Rows();
    }
    return Compose(horizontal, blocks, sequence);
}

}  // namespace quillmere
