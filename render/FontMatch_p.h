#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FaceLookup.h"

namespace quillmere {

// How the engine finds the font file of a face name and of a character that face lacks, and how
// that font is to be drawn: fontconfig's answers on Linux, the system's font lookup on Windows.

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
    // An earlier run's answer from the face cache, not yet drawn from in this one: one that
    // cannot be drawn from is asked for afresh.
    bool Stored = false;
};

// fontconfig's best match for a face name with the language zh-cn; an empty name asks for no
// family. Path is empty when fontconfig knows no font at all. The process's earlier answer, or
// an earlier run's from the face cache, is given where there is one, unless `afresh`.
FontFile MatchFace(const std::string& faceName, bool afresh = false);

// A font file taken as it is, without fontconfig's matching: face 0 of the file, with the
// render settings that the configuration's rules give that font, read as FontFileProblem reads
// it.
FontFile DescribeFontFile(const std::string& path);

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

}  // namespace quillmere
