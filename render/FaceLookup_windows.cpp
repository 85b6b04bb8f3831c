#include "FontMatch_p.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "SystemFonts_p.h"

// The engine's face lookup on Windows: GDI resolves a face name as Windows resolves it, and the
// chosen face's bytes, read from the system, are drawn by the same FreeType code as on Linux.
// There is no fontconfig here: faces are drawn with fontconfig's own default rendering (smoothed,
// slight hinting, embedded bitmaps used), so that a font file draws the same on both systems.

namespace quillmere {
namespace {

FontFile SystemFontFile(const SystemFont& font) {
    FontFile file;
    file.Path = std::string(SystemFontPrefix) + font.FaceName;
    file.Index = font.Index;
    return file;
}

}  // namespace

void EnsureFontConfig() {}

// GDI answers at once; there is nothing to keep between processes.
void UseFaceCacheFile() {}

FontFile MatchFace(const std::string& faceName, bool) {
    static std::mutex mutex;
    static std::map<std::string, FontFile> matched;
    const std::lock_guard lock(mutex);
    if (auto found = matched.find(faceName); found != matched.end()) return found->second;
    const std::optional<SystemFont> font = FindSystemFont(faceName);
    return matched.emplace(faceName, font ? SystemFontFile(*font) : FontFile()).first->second;
}

FontFile DescribeFontFile(const std::string& path) {
    FontFile file;
    file.Path = path;
    return file;
}

// The faces to try for a character the face lacks: those the system links to the face, then
// every other family, each once.
struct FallbackFonts::Impl {
    std::vector<std::string> Faces;
    mutable std::mutex Mutex;
    mutable std::map<std::string, std::optional<SystemFont>> Found;
};

FallbackFonts::FallbackFonts(const std::string& faceName) : FImpl(std::make_unique<Impl>()) {
    FImpl->Faces = LinkedSystemFonts(faceName);
    for (std::string& family : SystemFontFamilies()) {
        if (std::find(FImpl->Faces.begin(), FImpl->Faces.end(), family) == FImpl->Faces.end()) {
            FImpl->Faces.push_back(std::move(family));
        }
    }
}

FallbackFonts::~FallbackFonts() = default;

FontFile FallbackFonts::FirstFontFor(char32_t character,
                                     const std::function<bool(const FontFile&)>& accept) const {
    for (const std::string& face : FImpl->Faces) {
        if (SystemFontHasCharacter(face, character) == false) continue;
        std::optional<SystemFont> font;
        {
            const std::lock_guard lock(FImpl->Mutex);
            auto found = FImpl->Found.find(face);
            if (found == FImpl->Found.end()) {
                found = FImpl->Found.emplace(face, FindSystemFont(face)).first;
            }
            font = found->second;
        }
        if (!font) continue;
        const FontFile file = SystemFontFile(*font);
        if (accept(file)) return file;
    }
    return {};
}

bool FaceNameResolves(const std::string& faceName) { return SystemKnowsFaceName(faceName); }

std::vector<std::string> ListFontFamilies() { return SystemFontFamilies(); }

}  // namespace quillmere
