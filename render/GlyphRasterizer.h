#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere {

class FallbackFonts;
struct FontRenderSettings;

// One character's cell: line height × advance width, true where the glyph covers a pixel at all.
struct GlyphMask {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Ink;  // row-major, Width × Height

    bool IsInk(int x, int y) const { return Ink[static_cast<size_t>(y) * Width + x] != 0; }
};

// Blocks larger than this are not drawn: the caller gets an empty block instead.
inline constexpr int64_t MaxBlockPixels = 16'000'000;

// The em height in pixels of a point size on a screen of the given pixels per inch, rounded to
// the nearest pixel; zero or less where no glyph can be drawn.
int64_t EmPixels(int32_t points, int ppi);

// Whether FreeType opens the file as a font (its first face).
bool FreeTypeOpens(const std::string& path);

// FreeType's load flags for a font that fontconfig gave these settings.
int32_t FreeTypeLoadFlags(const FontRenderSettings& render);

// Draws single characters with FreeType in the faces fontconfig picks. Each instance has its own
// FreeType library and faces; one instance must not be used from two threads at once.
class GlyphRasterizer final {
public:
    GlyphRasterizer();
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // The character's cell at the given em height; an empty mask (Height 0) where it cannot be
    // drawn: no font at all, a size out of bounds, or the rasteriser failing. A font file, when
    // given, is drawn from directly instead of the face name's match, with no fallback faces.
    GlyphMask Rasterize(char32_t character, const std::string& faceName, int64_t emPixels,
                        const std::string& fontFile = {});

    // The font file a face name resolves to (empty when fontconfig has none).
    std::string FontFileFor(const std::string& faceName);

private:
    struct Face;

    Face* PrimaryFace(const std::string& faceName);
    Face* FileFace(const std::string& path);
    Face* OpenFace(const std::string& path, int index, const FontRenderSettings& render);
    Face* FallbackFaceFor(char32_t character, const std::string& faceName, int em);
    static bool SetSize(Face& face, int em);

    void* FLibrary = nullptr;  // FT_Library, kept out of this header
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> FFaces;
    std::unordered_map<std::string, Face*> FPrimary;
    std::unordered_map<std::string, Face*> FFileFaces;
    std::unordered_map<std::string, std::shared_ptr<const FallbackFonts>> FFallbacks;
};

}  // namespace quillmere
