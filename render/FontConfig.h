#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere {

// Loads the program's own font aliases (the Windows Chinese face names mapped to the Debian CJK
// faces of the same style) into fontconfig's current configuration. Runs once per process; call
// it before anything else asks fontconfig, so that every later lookup sees the aliases.
void EnsureFontConfig();

// The hint styles of FontRenderSettings, as fontconfig numbers them (FC_HINT_NONE ..
// FC_HINT_FULL).
enum FontHintStyle : int { HintNone = 0, HintSlight = 1, HintMedium = 2, HintFull = 3 };

// How fontconfig says a matched font is to be rasterised (the desktop's text-smoothing settings).
struct FontRenderSettings {
    bool Antialias = true;
    bool Hinting = true;
    int HintStyle = HintSlight;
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
// fontconfig. New answers are added to the file; a file that cannot be written is not used, nor
// a stored answer that FontFileProblem finds fault with. Call before the first MatchFace.
void UseFaceCacheFile();

// fontconfig's best match for a face name with the language zh-cn; an empty name asks for no
// family. Path is empty when fontconfig knows no font at all.
FontFile MatchFace(const std::string& faceName);

// A font file taken as it is, without fontconfig's matching: face 0 of the file, with the
// render settings that the configuration's rules give that font, read as FontFileProblem reads
// it.
FontFile DescribeFontFile(const std::string& path);

// What keeps a face of a font file from being drawn, in a few words; empty when nothing does.
// The file is opened once a process without blocking and must be a regular file of at most
// 256 MiB; it is mapped into memory from that descriptor, every face drawn from the path reads
// the mapping, and the path is not opened again. FreeType must read the face from it, and the face
// must state a line height above zero (a face of bitmaps alone is not checked here: its line height
// is that of the strike it is drawn with).
std::string FontFileProblem(const std::string& path, int index = 0);

// Thrown where text is to be drawn with a font file that FontFileProblem finds fault with, a
// face fontconfig names or a font file given to draw from.
class FontFileError final : public std::runtime_error {
public:
    FontFileError(std::string path, std::string problem);

    const std::string& Path() const { return FPath; }
    const std::string& Problem() const { return FProblem; }

private:
    std::string FPath;
    std::string FProblem;
};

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
