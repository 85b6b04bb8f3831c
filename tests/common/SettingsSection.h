#pragma once

#include <string>

namespace quillmere::test {

// The line that opens the settings file's one section, "[基本设置]", in the file's code page
// (936), without its line end.
inline const std::string SectionLine = "[\xBB\xF9\xB1\xBE\xC9\xE8\xD6\xC3]";

// The bytes of a settings file that holds the section alone: its line, then `keys` (lines that
// each end in "\r\n").
inline std::string SectionFile(const std::string& keys) { return SectionLine + "\r\n" + keys; }

// The bytes of a settings file saved as a Windows editor saves "Unicode": UTF-16LE after its
// byte-order mark.
inline std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace quillmere::test
