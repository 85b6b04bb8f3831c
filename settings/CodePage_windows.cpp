#include "CodePage.h"

#include <windows.h>

#include "Utf8.h"

// The settings file's code page on Windows, with the system's own converters: code page 54936
// is GB18030, the superset of code page 936 that the file is read and written as (see
// CodePage.h), so a file reads the same here as on Linux. A system without it (Wine) has code
// page 936 itself, which holds every character of GBK and writes "?" for the rest, as the
// profile functions do there. A text that converts whole goes in one call; one that does not
// goes a character at a time, so that each bad sequence is replaced where it stands.

namespace quillmere {
namespace {

constexpr UINT Gb18030 = 54936;
constexpr UINT Gbk = 936;
constexpr std::string_view Utf8Replacement = "\xEF\xBF\xBD";         // U+FFFD
constexpr std::string_view Gb18030Replacement = "\x84\x31\xA4\x37";  // U+FFFD in GB18030
constexpr std::string_view GbkReplacement = "?";

UINT FileCodePage() {
    static const UINT codePage = IsValidCodePage(Gb18030) ? Gb18030 : Gbk;
    return codePage;
}
constexpr std::string_view Utf8Euro = "\xE2\x82\xAC";  // U+20AC

// `bytes` of `codePage` as UTF-16; nothing where any of them is not a valid character.
bool ToWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                               length) == length;
}

// UTF-16 as `codePage`; nothing where a character has no bytes there.
bool FromWide(UINT codePage, std::wstring_view wide, std::string& bytes) {
    const int size = static_cast<int>(wide.size());
    // Code page 936 takes no error flag, but says where it put its default character.
    const bool gbk = codePage == Gbk;
    const DWORD flags = gbk ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* defaultUsed = gbk ? &usedDefault : nullptr;
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaultUsed);
    if (length <= 0 || usedDefault) return false;
    bytes.resize(static_cast<size_t>(length));
    return WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr,
                               defaultUsed) == length &&
           !usedDefault;
}

bool Convert(UINT from, UINT to, std::string_view input, std::string& output) {
    std::wstring wide;
    return ToWide(from, input, wide) && FromWide(to, wide, output);
}

// The bytes the GB18030 character that starts `bytes` takes by its form: one, two or four;
// 1 where no character starts there.
size_t CodePageSequenceLength(std::string_view bytes) {
    const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80 || lead == 0x80 || lead == 0xFF || bytes.size() < 2) return 1;
    const unsigned char second = at(1);
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) return 2;
    if (second >= 0x30 && second <= 0x39 && bytes.size() >= 4 && at(2) >= 0x81 && at(2) <= 0xFE &&
        at(3) >= 0x30 && at(3) <= 0x39) {
        return 4;
    }
    return 1;
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes) {
    std::string output;
    if (bytes.empty() || Convert(FileCodePage(), CP_UTF8, bytes, output)) return output;
    output.clear();
    std::string piece;
    while (!bytes.empty()) {
        const size_t length = CodePageSequenceLength(bytes);
        if (Convert(FileCodePage(), CP_UTF8, bytes.substr(0, length), piece)) {
            output += piece;
            bytes.remove_prefix(length);
            continue;
        }
        output += bytes[0] == '\x80' ? Utf8Euro : Utf8Replacement;
        bytes.remove_prefix(1);
    }
    return output;
}

std::string Utf8ToCodePage(std::string_view utf8) {
    std::string output;
    if (utf8.empty() || Convert(CP_UTF8, FileCodePage(), utf8, output)) return output;
    output.clear();
    std::string piece;
    while (!utf8.empty()) {
        const size_t length = Utf8SequenceSpan(utf8);
        if (Convert(CP_UTF8, FileCodePage(), utf8.substr(0, length), piece)) {
            output += piece;
        } else {
            output += FileCodePage() == Gb18030 ? Gb18030Replacement : GbkReplacement;
        }
        utf8.remove_prefix(length);
    }
    return output;
}

}  // namespace quillmere
