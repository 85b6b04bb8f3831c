#include "SkinFolder.h"

#include <cstdint>
#include <cstdio>

#include "Utf8.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Characters that show as nothing, as a blank or as something else: controls, format and
// joining characters, spaces other than the plain one, variation selectors, tags, private use,
// noncharacters and the specials block (U+FFFD among them).
bool IsHidden(std::uint32_t code) {
    static constexpr std::uint32_t Ranges[][2] = {
        {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
        {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
        {0x3000, 0x3000},   {0x3164, 0x3164},   {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFF},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
    };
    if ((code & 0xFFFE) == 0xFFFE) return true;  // the last two of every plane
    for (const auto& range : Ranges) {
        if (code >= range[0] && code <= range[1]) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> ListFolderFiles(const fs::path& folder, const std::string& filter) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (name.find(filter) == std::string::npos) continue;
        // Only plain files (a link counts as what it leads to): a pipe or device named like a
        // skin would hang or harm whoever reads it.
        std::error_code kindError;
        if (!entry->is_regular_file(kindError)) continue;
        names.push_back(name);
    }
    return names;
}

std::string ShownFileName(std::string_view name) {
    std::string shown;
    char escape[16];
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence decoded = DecodeFirstUtf8(name.substr(at));
        if (decoded.Length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(name[at]));
            shown += escape;
            ++at;
            continue;
        }
        const bool atAnEnd = at == 0 || at + decoded.Length == name.size();
        if (decoded.Code == '\\') {
            shown += "\\\\";
        } else if (decoded.Code == ' ' && atAnEnd) {
            shown += "\\x20";
        } else if (IsHidden(decoded.Code)) {
            std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(decoded.Code));
            shown += escape;
        } else {
            shown += name.substr(at, decoded.Length);
        }
        at += decoded.Length;
    }
    return shown;
}

bool IsStorableFileName(std::string_view name) {
    if (name.empty() || static_cast<unsigned char>(name.front()) <= 32 ||
        static_cast<unsigned char>(name.back()) <= 32) {
        return false;
    }
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Sequence decoded = DecodeFirstUtf8(name.substr(at));
        if (decoded.Length == 0 || decoded.Code < 32 || decoded.Code == 127) return false;
        at += decoded.Length;
    }
    return true;
}

}  // namespace quillmere
