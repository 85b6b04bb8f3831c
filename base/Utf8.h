#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Splits UTF-8 text into code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t codePoint);

// Whether every byte of `text` belongs to a valid UTF-8 sequence of a character.
bool IsValidUtf8(std::string_view text);

}  // namespace quillmere
