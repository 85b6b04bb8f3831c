#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct FT_FaceRec_;  // FreeType's face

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

// The size of a character's cell in pixels.
struct CellSize {
    int Width = 0;
    int Height = 0;
};

// Blocks larger than this are not drawn: the caller gets an empty block instead.
inline constexpr int64_t MaxBlockPixels = 16'000'000;

// Calls `use` with face `index` of a font file, read as every face of the process reads it (see
// FontFileProblem), and closes the face after. False where it cannot be opened, the reason in
// `failure`.
bool WithFontFace(const std::string& path, int index, const std::function<void(FT_FaceRec_*)>& use,
                  std::string& failure);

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
    // Throws FontFileError where the face to draw in cannot be drawn from (FontFileProblem).
    GlyphMask Rasterize(char32_t character, const std::string& faceName, int64_t emPixels,
                        const std::string& fontFile = {});

    // The size of the cell Rasterize gives for the same arguments, found without drawing: {0, 0}
    // where Rasterize gives an empty mask before it draws (no font, a size out of bounds), and
    // FontFileError where Rasterize throws it.
    CellSize Measure(char32_t character, const std::string& faceName, int64_t emPixels,
                     const std::string& fontFile = {});

    // The font file a face name resolves to (empty when fontconfig has none), whether it can be
    // drawn from or not.
    std::string FontFileFor(const std::string& faceName);

private:
    struct Face;

    Face* NamedFace(const std::string& faceName);
    // The font file's face where one is given, else the face name's match; nullptr where
    // fontconfig knows no font at all. Throws FontFileError where it cannot be drawn from.
    Face* PrimaryFace(const std::string& faceName, const std::string& fontFile);
    Face* FileFace(const std::string& path);
    // The face, opened on first use; its Handle is null where it cannot be, and Failure says why.
    Face& OpenFace(const std::string& path, int index, const FontRenderSettings& render);
    Face* FallbackFaceFor(char32_t character, const std::string& faceName, int em);
    static bool SetSize(Face& face, int em);
    // Loads the character's glyph into the face that draws it, which it returns with the
    // cell's size; nullptr where no cell can be drawn.
    Face* LoadCell(char32_t character, const std::string& faceName, int64_t emPixels,
                   const std::string& fontFile, CellSize& cell);

    void* FLibrary = nullptr;  // FT_Library, kept out of this header
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> FFaces;
    std::unordered_map<std::string, Face*> FPrimary;
    std::unordered_map<std::string, Face*> FFileFaces;
    std::unordered_map<std::string, std::shared_ptr<const FallbackFonts>> FFallbacks;
};

}  // namespace quillmere
