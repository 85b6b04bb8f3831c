#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GlyphRasterizer_p.h"
#include "PackedCells_p.h"
#include "PictureText.h"

namespace quillmere {

// Drawn cells, and separately filled blocks, are kept up to this many bytes each; past it that
// cache starts over.
inline constexpr size_t CacheBudgetBytes = 32u << 20;

// A FontSpec as the engine draws it: the face (its name, or a font file drawn from directly) and
// its em height in pixels. Each public call works it out once, at its start, and hands it down.
// The size of a picture text as its blocks are added in order, at most `pixelBytes` a pixel:
// each block's rows of pixels, side by side with the separator before each row, and a line
// break after each line. Sizes past what 64 bits hold stay at UINT64_MAX.
class PictureMeasure final {
public:
    PictureMeasure(bool horizontal, uint64_t pixelBytes)
        : FHorizontal(horizontal), FPixelBytes(pixelBytes) {}

    void Add(int width, int height) {
        if (height <= 0) return;  // an empty block adds nothing, not even a separator
        const uint64_t separator = FHorizontal ? BlockSeparator.size() : 0;
        const uint64_t row = Sum(Product(static_cast<uint64_t>(width), FPixelBytes), separator);
        const auto rows = static_cast<uint64_t>(height);
        FBytes = Sum(FBytes, Product(row, rows));
        FLines = FHorizontal ? std::max(FLines, rows) : FLines + rows;
    }

    uint64_t Bytes() const { return Sum(FBytes, FLines); }  // with the line breaks
    uint64_t Lines() const { return FLines; }

private:
    static uint64_t Sum(uint64_t a, uint64_t b) {
        uint64_t sum = 0;
        return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
    }
    static uint64_t Product(uint64_t a, uint64_t b) {
        uint64_t product = 0;
        return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
    }

    bool FHorizontal;
    uint64_t FPixelBytes;
    uint64_t FBytes = 0;
    uint64_t FLines = 0;
};

struct SizedFace {
    std::string Name;
    std::string File;
    int64_t Em = 0;

    auto operator<=>(const SizedFace&) const = default;
};

SizedFace SizedFaceOf(const FontSpec& font);

class LaidOutText;

// What the engine keeps behind its public header: the rasterisers and the cells they drew (here
// and in PictureTextCells.cpp), and the filled blocks of the last settings (PictureText.cpp).
struct PictureTextEngine::Impl {
    Impl();
    ~Impl();

    const GlyphMask& CachedMask(char32_t character, const SizedFace& face);
    const GlyphMask* FindMask(char32_t character, const SizedFace& face) const;
    const GlyphMask& StoreMask(char32_t character, const SizedFace& face, GlyphMask mask);
    // Draws characters without looking in the cache, on two threads where there are many.
    std::vector<GlyphMask> DrawAll(const std::vector<char32_t>& characters, const SizedFace& face);
    // Hands each character with its mask to `use`, in order: those not cached are drawn first
    // (DrawAll) and kept. A mask is good until the next one is kept.
    void WithMasks(const std::vector<char32_t>& characters, const SizedFace& face,
                   const std::function<void(size_t, const GlyphMask&)>& use);
    // The cells' sizes of distinct characters: drawn and kept where they fit well within the
    // cache, else measured without drawing; on two threads where there are many.
    std::vector<CellSize> SizeAll(const std::vector<char32_t>& characters, const SizedFace& face);
    std::vector<CellSize> SizeUnpacked(const std::vector<char32_t>& characters,
                                       const SizedFace& face);
    template <typename Work>
    void OnTwoThreads(size_t count, const Work& work);

    // The packed cells of the last face, started over when another face comes or when they
    // outgrew the cache's budget (never during a call, which keeps every cell it needs).
    PackedCells& PackedFor(const SizedFace& face);
    // A text's lines as pieces of its cells' rows (TextLayout.cpp), the cells packed first.
    LaidOutText LayOut(bool horizontal, const std::u32string& characters, const SizedFace& face,
                       bool trim);

    GlyphRasterizer FRasterizer;
    std::unique_ptr<GlyphRasterizer> FHelperRasterizer;  // the second thread's own FreeType
    std::map<SizedFace, std::unordered_map<char32_t, GlyphMask>> FMasks;
    size_t FMaskBytes = 0;
    SizedFace FPackedFace;
    PackedCells FPacked;

    struct FilledCache;
    std::unique_ptr<FilledCache> FFilled;
};

}  // namespace quillmere
