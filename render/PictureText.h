#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GlyphRasterizer.h"
#include "TextLines.h"

namespace quillmere {

// The prototype font: a face name (empty for fontconfig's default face), a size in points, and
// the screen's pixels per inch that turn points into pixels. A font file, when given, is drawn
// from directly in place of the face name's match.
struct FontSpec {
    std::string Name;
    int32_t Points = 18;
    int Ppi = 96;
    std::string File = {};
};

// What a pixel becomes: SolidText where the glyph has ink, BlankText elsewhere. Either may be
// empty or hold several characters; both are written exactly as they are.
struct FillTexts {
    std::string SolidText;
    std::string BlankText;
};

// Turns characters into glyph blocks and text into picture text. The drawn cells are kept
// between calls, so repeated characters and repeated outputs cost no drawing; the same
// character with the same font always gives the same block. One engine serves one thread.
class PictureTextEngine final {
public:
    PictureTextEngine();
    ~PictureTextEngine();
    PictureTextEngine(const PictureTextEngine&) = delete;
    PictureTextEngine& operator=(const PictureTextEngine&) = delete;

    // One character to its glyph block: a line per pixel row, a fill text per pixel.
    TextLines RenderGlyph(char32_t character, const FontSpec& font, const FillTexts& fill);

    // A whole UTF-8 text to picture-text lines. Side by side, every block's row is preceded by
    // two spaces; stacked, the blocks follow each other. With trim, the rows and columns without
    // ink at the outer edges of the whole result are dropped (and the leading separator with
    // them).
    TextLines ComposeText(bool horizontal, std::string_view text, const FontSpec& font,
                          const FillTexts& fill, bool trim = false);

    // The font file a face name resolves to, for diagnostics.
    std::string FontFileFor(const std::string& faceName);

private:
    const GlyphMask& CachedMask(char32_t character, const FontSpec& font);
    const GlyphMask* FindMask(char32_t character, const FontSpec& font) const;
    const GlyphMask& StoreMask(char32_t character, const FontSpec& font, GlyphMask mask);
    // Draws characters that are not cached, on two threads where there are many.
    std::vector<GlyphMask> DrawAll(const std::vector<char32_t>& characters, const FontSpec& font);

    struct Cache;
    GlyphRasterizer FRasterizer;
    std::unique_ptr<GlyphRasterizer> FHelperRasterizer;  // the second thread's own FreeType
    std::unique_ptr<Cache> FCache;
};

}  // namespace quillmere
