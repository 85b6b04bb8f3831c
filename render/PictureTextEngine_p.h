#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "GlyphRasterizer.h"
#include "PictureText.h"

namespace quillmere {

// Drawn cells, and separately filled blocks, are kept up to this many bytes each; past it that
// cache starts over.
inline constexpr size_t CacheBudgetBytes = 32u << 20;

// What the engine keeps behind its public header: the rasterisers and the cells they drew (here
// and in PictureTextCells.cpp), and the filled blocks of the last settings (PictureText.cpp).
struct PictureTextEngine::Impl {
    Impl();
    ~Impl();

    const GlyphMask& CachedMask(char32_t character, const FontSpec& font);
    const GlyphMask* FindMask(char32_t character, const FontSpec& font) const;
    const GlyphMask& StoreMask(char32_t character, const FontSpec& font, GlyphMask mask);
    // Draws characters that are not cached, on two threads where there are many.
    std::vector<GlyphMask> DrawAll(const std::vector<char32_t>& characters, const FontSpec& font);
    CellSize CellSizeOf(char32_t character, const FontSpec& font);

    GlyphRasterizer FRasterizer;
    std::unique_ptr<GlyphRasterizer> FHelperRasterizer;  // the second thread's own FreeType
    // By face name, font file and em height.
    std::map<std::tuple<std::string, std::string, int64_t>, std::unordered_map<char32_t, GlyphMask>>
        FMasks;
    size_t FMaskBytes = 0;

    struct FilledCache;
    std::unique_ptr<FilledCache> FFilled;
};

}  // namespace quillmere
