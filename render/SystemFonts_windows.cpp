#include "SystemFonts_p.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>

#include <windows.h>

#include "WindowsSystem.h"

namespace quillmere {
namespace {

// GetFontData's name of a TrueType collection's header ("ttcf", as the bytes lie in memory).
constexpr DWORD CollectionTag = 0x66637474;

BYTE CharacterSetFor(const std::string& faceName);

// A memory device context with the face GDI chooses for a face name selected into it.
class SelectedFace final {
public:
    explicit SelectedFace(const std::string& faceName) : FContext(CreateCompatibleDC(nullptr)) {
        LOGFONTW request{};
        request.lfHeight = -64;
        request.lfWeight = FW_NORMAL;
        request.lfCharSet = CharacterSetFor(faceName);
        // A TrueType face is preferred where a bitmap face has the same name, since only an
        // outline or sfnt face can be drawn here.
        request.lfOutPrecision = OUT_TT_PRECIS;
        request.lfQuality = DEFAULT_QUALITY;
        const std::wstring name = WideFromUtf8(faceName);
        wcsncpy(request.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        FFont = CreateFontIndirectW(&request);
        if (FContext != nullptr && FFont != nullptr) FOld = SelectObject(FContext, FFont);
    }
    ~SelectedFace() {
        if (FOld != nullptr) SelectObject(FContext, FOld);
        if (FFont != nullptr) DeleteObject(FFont);
        if (FContext != nullptr) DeleteDC(FContext);
    }
    SelectedFace(const SelectedFace&) = delete;
    SelectedFace& operator=(const SelectedFace&) = delete;

    bool Ok() const { return FOld != nullptr; }
    HDC Context() const { return FContext; }

    std::wstring FaceName() const {
        wchar_t name[LF_FACESIZE] = {};
        const int length = GetTextFaceW(FContext, LF_FACESIZE, name);
        return std::wstring(name, length > 0 ? static_cast<size_t>(length) - 1 : 0);
    }

    // Bytes of a table (0: the face's own file, from its start) from `offset` on.
    bool Read(DWORD table, DWORD offset, void* buffer, DWORD size) const {
        return GetFontData(FContext, table, offset, buffer, size) == size;
    }
    DWORD Size(DWORD table) const { return GetFontData(FContext, table, 0, nullptr, 0); }

private:
    HDC FContext;
    HFONT FFont = nullptr;
    HGDIOBJ FOld = nullptr;
};

uint32_t BigEndian32(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// The index of the selected face in its collection: the collection whose table directory at
// one of its offsets is the face's own. -1 where it is no face of a collection.
int CollectionIndex(const SelectedFace& face) {
    const DWORD size = face.Size(CollectionTag);
    if (size == GDI_ERROR || size < 12) return -1;
    unsigned char header[12];
    if (!face.Read(CollectionTag, 0, header, sizeof header)) return -1;
    const uint32_t count = BigEndian32(header + 8);
    if (count == 0 || count > 4096) return -1;
    std::vector<unsigned char> offsets(size_t{count} * 4);
    if (!face.Read(CollectionTag, 12, offsets.data(), static_cast<DWORD>(offsets.size()))) {
        return -1;
    }
    // The face's own table directory, as GDI gives it for the face alone.
    unsigned char sfnt[12];
    if (!face.Read(0, 0, sfnt, sizeof sfnt)) return -1;
    const size_t tables = (size_t{sfnt[4]} << 8) | sfnt[5];
    std::vector<unsigned char> own(12 + 16 * tables);
    if (!face.Read(0, 0, own.data(), static_cast<DWORD>(own.size()))) return -1;
    std::vector<unsigned char> other(own.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = BigEndian32(offsets.data() + size_t{i} * 4);
        if (face.Read(CollectionTag, offset, other.data(), static_cast<DWORD>(other.size())) &&
            other == own) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::wstring RegistryKeyText(HKEY root, const wchar_t* key, const std::wstring& value, bool multi) {
    DWORD size = 0;
    const DWORD type = multi ? RRF_RT_REG_MULTI_SZ : RRF_RT_REG_SZ;
    if (RegGetValueW(root, key, value.c_str(), type, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key, value.c_str(), type, nullptr, text.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    text.resize(size / sizeof(wchar_t));
    return text;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto* families = reinterpret_cast<std::vector<std::wstring>*>(data);
    if (font->lfFaceName[0] != L'@') families->emplace_back(font->lfFaceName);
    return 1;
}

std::vector<std::wstring> EnumerateFamilies(const std::wstring& name) {
    std::vector<std::wstring> families;
    HDC context = CreateCompatibleDC(nullptr);
    if (context == nullptr) return families;
    LOGFONTW request{};
    request.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(request.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    EnumFontFamiliesExW(context, &request, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    DeleteDC(context);
    return families;
}

// GDI weighs the character set above the face name: asked for GB2312, it gives a Chinese face
// in place of a Latin one that is installed. A family the system has (under any of its names)
// is asked for in whatever character set it has; any other name, a substitute or an unknown
// one, in GB2312, the engine's, so that GDI's own substitutes and its Chinese default apply.
BYTE CharacterSetFor(const std::string& faceName) {
    static std::mutex mutex;
    static std::map<std::string, BYTE> known;
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(faceName); found != known.end()) return found->second;
    const std::wstring name = WideFromUtf8(faceName);
    bool installed = false;
    if (!name.empty()) {
        for (const std::wstring& family : EnumerateFamilies(name)) {
            installed = installed || SameName(family, name);
        }
    }
    return known.emplace(faceName, installed ? DEFAULT_CHARSET : GB2312_CHARSET).first->second;
}

}  // namespace

std::optional<SystemFont> FindSystemFont(const std::string& faceName) {
    const SelectedFace face(faceName);
    if (!face.Ok()) return std::nullopt;
    const DWORD size = face.Size(0);
    if (size == GDI_ERROR || size == 0) return std::nullopt;
    const int index = CollectionIndex(face);
    return SystemFont{Utf8FromWide(face.FaceName()), index < 0 ? 0 : index};
}

bool SystemFontBytes(const std::string& faceName, size_t maxBytes,
                     std::vector<unsigned char>& bytes, std::string& failure) {
    const SelectedFace face(faceName);
    if (!face.Ok()) {
        failure = "the system has no such face";
        return false;
    }
    // A face of a collection is read with the whole collection, whose offsets its tables use.
    DWORD table = CollectionTag;
    DWORD size = face.Size(table);
    if (size == GDI_ERROR) {
        table = 0;
        size = face.Size(table);
    }
    if (size == GDI_ERROR || size == 0) {
        failure = "the system gives no bytes of the face";
        return false;
    }
    if (size > maxBytes) {
        failure = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    bytes.resize(size);
    if (!face.Read(table, 0, bytes.data(), size)) {
        failure = "the system gives no bytes of the face";
        return false;
    }
    return true;
}

std::optional<bool> SystemFontHasCharacter(const std::string& faceName, char32_t character) {
    if (character > 0xFFFF) return std::nullopt;
    const SelectedFace face(faceName);
    if (!face.Ok()) return false;
    const wchar_t text = static_cast<wchar_t>(character);
    WORD glyph = 0xFFFF;
    if (GetGlyphIndicesW(face.Context(), &text, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR) {
        return std::nullopt;
    }
    return glyph != 0xFFFF;
}

std::vector<std::string> SystemFontFamilies() {
    std::vector<std::string> families;
    for (const std::wstring& family : EnumerateFamilies(L"")) {
        families.push_back(Utf8FromWide(family));
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

std::vector<std::string> LinkedSystemFonts(const std::string& faceName) {
    const std::optional<SystemFont> font = FindSystemFont(faceName);
    if (!font) return {};
    // Each entry is "FILE,Face name[,scaling]"; entries are separated by NULs.
    const std::wstring list =
        RegistryKeyText(HKEY_LOCAL_MACHINE,
                        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                        WideFromUtf8(font->FaceName), true);
    std::vector<std::string> linked;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(L'\0', start);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring entry = list.substr(start, end - start);
        const size_t comma = entry.find(L',');
        if (comma != std::wstring::npos) {
            std::wstring face = entry.substr(comma + 1);
            face = face.substr(0, face.find(L','));
            if (!face.empty()) linked.push_back(Utf8FromWide(face));
        }
        start = end + 1;
    }
    return linked;
}

bool SystemKnowsFaceName(const std::string& faceName) {
    if (faceName.empty()) return false;
    const std::wstring name = WideFromUtf8(faceName);
    for (const std::wstring& family : EnumerateFamilies(name)) {
        if (SameName(family, name)) return true;
    }
    // The substitutes are "Name" or "Name,charset" values naming the face that stands in.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    bool known = false;
    for (DWORD i = 0; !known; ++i) {
        wchar_t value[256];
        DWORD length = 256;
        if (RegEnumValueW(key, i, value, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        std::wstring_view substitute(value, length);
        substitute = substitute.substr(0, substitute.find(L','));
        known = SameName(substitute, name);
    }
    RegCloseKey(key);
    return known;
}

}  // namespace quillmere
