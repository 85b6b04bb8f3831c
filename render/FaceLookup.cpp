#include "FontMatch_p.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
// The FreeType part of fontconfig needs the rest of it declared first.
#include <fontconfig/fcfreetype.h>

#include "FaceCache_p.h"
#include "GlyphRasterizer_p.h"

namespace quillmere {

static_assert(HintNone == FC_HINT_NONE && HintSlight == FC_HINT_SLIGHT &&
              HintMedium == FC_HINT_MEDIUM && HintFull == FC_HINT_FULL);

namespace {

// Settings files written on Windows name the system's Chinese faces; these are the Debian faces
// of the same style (Song/Ming, Hei, Kai). Later entries serve where the first is not installed.
constexpr const char* AliasConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="strong"><family>宋体</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>SimSun</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>新宋体</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>NSimSun</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>仿宋</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>FangSong</family>
    <prefer><family>AR PL UMing CN</family><family>AR PL SungtiL GB</family></prefer></alias>
  <alias binding="strong"><family>黑体</family>
    <prefer><family>WenQuanYi Zen Hei</family><family>Noto Sans CJK SC</family></prefer></alias>
  <alias binding="strong"><family>SimHei</family>
    <prefer><family>WenQuanYi Zen Hei</family><family>Noto Sans CJK SC</family></prefer></alias>
  <alias binding="strong"><family>微软雅黑</family>
    <prefer><family>WenQuanYi Zen Hei</family><family>Noto Sans CJK SC</family></prefer></alias>
  <alias binding="strong"><family>Microsoft YaHei</family>
    <prefer><family>WenQuanYi Zen Hei</family><family>Noto Sans CJK SC</family></prefer></alias>
  <alias binding="strong"><family>楷体</family>
    <prefer><family>AR PL UKai CN</family><family>AR PL UMing CN</family></prefer></alias>
  <alias binding="strong"><family>KaiTi</family>
    <prefer><family>AR PL UKai CN</family><family>AR PL UMing CN</family></prefer></alias>
</fontconfig>
)";

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

bool GetBool(FcPattern* pattern, const char* object, bool fallback) {
    FcBool value;
    return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch ? value != FcFalse
                                                                         : fallback;
}

// The pattern as the engine asks for it: the family (if any) and the GB2312 language,
// with the configuration's substitutions applied.
PatternPtr RequestPattern(const std::string& faceName) {
    EnsureFontConfig();
    PatternPtr pattern(FcPatternCreate());
    if (!faceName.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(faceName.c_str()));
    }
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// A matched font with the render settings that the configuration has given it.
FontFile ReadFontFile(FcPattern* pattern) {
    FontFile result;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return result;
    }
    result.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) result.Index = index;
    FontRenderSettings& render = result.Render;
    render.Antialias = GetBool(pattern, FC_ANTIALIAS, true);
    render.Hinting = GetBool(pattern, FC_HINTING, true);
    int hintStyle = FC_HINT_SLIGHT;
    if (FcPatternGetInteger(pattern, FC_HINT_STYLE, 0, &hintStyle) == FcResultMatch) {
        render.HintStyle = hintStyle;
    } else {
        render.HintStyle = FC_HINT_SLIGHT;
    }
    render.Autohint = GetBool(pattern, FC_AUTOHINT, false);
    render.EmbeddedBitmap = GetBool(pattern, FC_EMBEDDED_BITMAP, true);
    render.Color = GetBool(pattern, FC_COLOR, false);
    return result;
}

// When fontconfig began reading its configuration; files changed since may not be what it read.
timespec FontconfigStarted{};

std::atomic<bool> FaceCacheWanted{false};

}  // namespace

void EnsureFontConfig() {
    static std::once_flag once;
    std::call_once(once, [] {
        clock_gettime(CLOCK_REALTIME_COARSE, &FontconfigStarted);
        FcInit();
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                       reinterpret_cast<const FcChar8*>(AliasConfig), FcFalse);
    });
}

void UseFaceCacheFile() { FaceCacheWanted = true; }

namespace {

// Guards the answers of the process and the file of earlier answers.
std::mutex AnswersMutex;

// The file of earlier answers, once the process asked for one (UseFaceCacheFile); null before.
FaceCache* StoredAnswers() {
    static std::unique_ptr<FaceCache> stored;
    if (FaceCacheWanted && !stored) {
        const FaceCachePlace place = DefaultFaceCachePlace();
        stored = std::make_unique<FaceCache>(place.Root, place.File, AliasConfig);
    }
    return stored.get();
}

}  // namespace

FontFile MatchFace(const std::string& faceName, bool afresh) {
    // Matching takes milliseconds and its answer depends only on the configuration, which is
    // loaded once: every engine of the process shares the answers.
    static std::map<std::string, FontFile> matched;
    if (!afresh) {
        const std::lock_guard lock(AnswersMutex);
        if (auto found = matched.find(faceName); found != matched.end()) return found->second;
        if (FaceCache* stored = StoredAnswers()) {
            if (std::optional<FontFile> file = stored->Find(faceName)) {
                file->Stored = true;
                return matched.emplace(faceName, *file).first->second;
            }
        }
    }
    PatternPtr request = RequestPattern(faceName);
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, request.get(), &result));
    const FontFile file = match ? ReadFontFile(match.get()) : FontFile();
    const std::lock_guard lock(AnswersMutex);
    if (FaceCache* stored = StoredAnswers()) stored->Store(faceName, file, FontconfigStarted);
    return matched.insert_or_assign(faceName, file).first->second;
}

FontFile DescribeFontFile(const std::string& path) {
    // What fontconfig's rules make of a file takes its whole configuration to learn, which is
    // most of a short run: an earlier answer for the file as it is now is used instead. Answers
    // are kept by the file's absolute path.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    {
        const std::lock_guard lock(AnswersMutex);
        if (FaceCache* stored = StoredAnswers(); stored != nullptr && !error) {
            if (std::optional<FontFile> file = stored->FindFile(absolute)) {
                file->Path = path;
                file->Index = 0;
                return *file;
            }
        }
    }
    FontFile file;
    std::string failure;
    WithFontFace(
        path, 0,
        [&file, &path](FT_Face face) {
            const PatternPtr font(FcFreeTypeQueryFace(
                face, reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr));
            if (!font) return;
            const PatternPtr request = RequestPattern("");
            const PatternPtr prepared(FcFontRenderPrepare(nullptr, request.get(), font.get()));
            if (prepared) file = ReadFontFile(prepared.get());
        },
        failure);
    file.Path = path;
    file.Index = 0;
    // Only a file fontconfig described: one FreeType could not open has nothing to keep.
    if (failure.empty() && !error) {
        const std::lock_guard lock(AnswersMutex);
        if (FaceCache* stored = StoredAnswers()) {
            stored->StoreFile(absolute, file, FontconfigStarted);
        }
    }
    return file;
}

struct FallbackFonts::Impl {
    PatternPtr Request;
    FcFontSet* Fonts = nullptr;
};

FallbackFonts::FallbackFonts(const std::string& faceName) : FImpl(std::make_unique<Impl>()) {
    FImpl->Request = RequestPattern(faceName);
    FcResult result = FcResultNoMatch;
    FImpl->Fonts = FcFontSort(nullptr, FImpl->Request.get(), FcFalse, nullptr, &result);
}

FallbackFonts::~FallbackFonts() {
    if (FImpl->Fonts != nullptr) FcFontSetDestroy(FImpl->Fonts);
}

FontFile FallbackFonts::FirstFontFor(char32_t character,
                                     const std::function<bool(const FontFile&)>& accept) const {
    if (FImpl->Fonts == nullptr) return {};
    for (int i = 0; i < FImpl->Fonts->nfont; ++i) {
        FcPattern* font = FImpl->Fonts->fonts[i];
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
        if (!FcCharSetHasChar(charset, character)) continue;
        // A sorted font has not been through the per-font rules (hinting, smoothing) yet.
        PatternPtr prepared(FcFontRenderPrepare(nullptr, FImpl->Request.get(), font));
        if (!prepared) continue;
        FontFile file = ReadFontFile(prepared.get());
        if (!file.Path.empty() && accept(file)) return file;
    }
    return {};
}

bool FaceNameResolves(const std::string& faceName) {
    if (faceName.empty()) return false;
    PatternPtr request = RequestPattern(faceName);
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, request.get(), &result));
    if (!match) return false;
    // The configuration puts the faces it prefers for a name before the name, and the default
    // faces after it: a match among the families up to the name is a face for the name.
    const auto* name = reinterpret_cast<const FcChar8*>(faceName.c_str());
    std::vector<const FcChar8*> wanted;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(request.get(), FC_FAMILY, n, &family) == FcResultMatch;
         ++n) {
        wanted.push_back(family);
        if (FcStrCmpIgnoreCase(family, name) == 0) break;
    }
    for (int n = 0; FcPatternGetString(match.get(), FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        for (const FcChar8* candidate : wanted) {
            if (FcStrCmpIgnoreCase(family, candidate) == 0) return true;
        }
    }
    return false;
}

std::vector<std::string> ListFontFamilies() {
    EnsureFontConfig();
    PatternPtr pattern(FcPatternCreate());
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    std::vector<std::string> families;
    if (fonts != nullptr) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int n = 0;
                 FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                families.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
        FcFontSetDestroy(fonts);
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

}  // namespace quillmere
