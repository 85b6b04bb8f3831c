#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmere {

// Loads the program's own font aliases (the Windows Chinese face names mapped to the Debian CJK
// faces of the same style) into fontconfig's current configuration. Runs once per process; call
// it before anything else asks fontconfig, so that every later lookup sees the aliases.
void EnsureFontConfig();

// How fontconfig says a matched font is to be rasterised (the desktop's text-smoothing settings).
struct FontRenderSettings {
    bool Antialias = true;
    bool Hinting = true;
    int HintStyle = 1;  // FC_HINT_NONE .. FC_HINT_FULL
    bool Autohint = false;
    bool EmbeddedBitmap = true;
    bool Color = false;
};

// FreeType's load flags for a font that fontconfig gave these settings.
int32_t FreeTypeLoadFlags(const FontRenderSettings& render);

struct FontFile {
    std::string Path;
    int Index = 0;
    FontRenderSettings Render;
};

// Lets MatchFace answer from a file of its earlier answers ($XDG_CACHE_HOME/quillmere/faces),
// used only while fontconfig's configuration files, font folders and cache folders are as they
// were when the answers were given; so a process that needs no fallback face never starts
// fontconfig. New answers are added to the file; a file that cannot be written is not used.
// Call before the first MatchFace.
void UseFaceCacheFile();

// fontconfig's best match for a face name with the language zh-cn; an empty name asks for no
// family. Path is empty when fontconfig knows no font at all.
FontFile MatchFace(const std::string& faceName);

// A font file taken as it is, without fontconfig's matching: face 0 of the file, with the
// render settings that the configuration's rules give that font.
FontFile DescribeFontFile(const std::string& path);

// Whether FreeType opens the file as a font (its first face), as a font file to draw from must.
bool FreeTypeOpens(const std::string& path);

// fontconfig's sorted fallback list for a face name, asked one character at a time. It only
// reads once made, so one list serves every thread.
class FallbackFonts final {
public:
    explicit FallbackFonts(const std::string& faceName);
    ~FallbackFonts();
    FallbackFonts(const FallbackFonts&) = delete;
    FallbackFonts& operator=(const FallbackFonts&) = delete;

    // The best font that claims the character and that `accept` takes; an empty Path when
    // there is none.
    FontFile FirstFontFor(char32_t character,
                          const std::function<bool(const FontFile&)>& accept) const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// The fallback list of a face name, sorted once for the whole process.
std::shared_ptr<const FallbackFonts> FallbackFontsFor(const std::string& faceName);

// The Windows Chinese face names that EnsureFontConfig maps to Debian faces.
const std::vector<std::string>& AliasedFaceNames();

// Whether fontconfig draws `faceName` with a face chosen for that very name (a family of that
// name, under any of its names, or one the configuration puts in its place) rather than with
// the default face that stands in for names it does not know.
bool FaceNameResolves(const std::string& faceName);

// Every font family fontconfig knows, sorted, each once.
std::vector<std::string> ListFontFamilies();

}  // namespace quillmere
