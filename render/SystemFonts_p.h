#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system's fonts as GDI names and holds them, for the engine on Windows: a face name is
// resolved as Windows resolves it (localised and English family names, the system's font
// substitutes, the GB2312 character set the engine draws for), and the chosen face's bytes come
// from GetFontData, so that FreeType draws the very font Windows would. Built on Windows only.

namespace quillmere {

// How a face of the system is named as a font "file" of the engine: this prefix and the face
// name GDI gives for it. No file name holds a ':' after its first two characters on Windows.
inline constexpr std::string_view SystemFontPrefix = "system font:";

struct SystemFont {
    std::string FaceName;  // as GDI names the face it chose (GetTextFace), UTF-8
    int Index = 0;         // the face's index in its collection; 0 for a lone font
};

// The face GDI chooses for a face name (empty: the system's default face for the character
// set); nothing where GDI chooses a face whose bytes it cannot give (a bitmap font).
std::optional<SystemFont> FindSystemFont(const std::string& faceName);

// The bytes of the font file (the whole collection, for a face of one) that holds the face GDI
// chooses for `faceName`; false where there are none or more than `maxBytes`, the reason in
// `failure`.
bool SystemFontBytes(const std::string& faceName, size_t maxBytes,
                     std::vector<unsigned char>& bytes, std::string& failure);

// Whether the face GDI chooses for `faceName` has a glyph for the character, as GDI's own
// glyph lookup says (characters beyond the Basic Multilingual Plane: nullopt, GDI cannot say).
std::optional<bool> SystemFontHasCharacter(const std::string& faceName, char32_t character);

// Every family the system lists, sorted, each once; vertical ("@") families left out.
std::vector<std::string> SystemFontFamilies();

// The faces the system links to a face for the characters it lacks (the registry's SystemLink
// list), in the system's order.
std::vector<std::string> LinkedSystemFonts(const std::string& faceName);

// Whether GDI knows the face name itself: a family of that name (English or localised) or one of
// the system's font substitutes.
bool SystemKnowsFaceName(const std::string& faceName);

}  // namespace quillmere
