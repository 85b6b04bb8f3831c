#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmere::test {

// A copy of a TrueType font whose line height is zero: the hhea ascender and descender both
// 32767, and no Windows metrics to take in their place.
inline std::string WithoutLineHeight(std::string font) {
    const auto number = [&font](size_t at, size_t bytes) {
        size_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<uint8_t>(font[at + i]);
        return value;
    };
    const auto put16 = [&font](size_t at, unsigned value) {
        font[at] = static_cast<char>(value >> 8);
        font[at + 1] = static_cast<char>(value & 0xFF);
    };
    for (size_t table = 0; table < number(4, 2); ++table) {
        const size_t entry = 12 + 16 * table;
        const std::string tag = font.substr(entry, 4);
        const size_t offset = number(entry + 8, 4);
        if (tag == "hhea") put16(offset + 4, 32767), put16(offset + 6, 32767);
        if (tag == "OS/2") put16(offset + 74, 0), put16(offset + 76, 0);
    }
    return font;
}

}  // namespace quillmere::test
