/*
 * Decodes, checks and encodes UTF-8, converts it to and from UTF-16LE, and escapes it for display.
 * TakeFirstUtf8 is the one decoder: DecodeFirstUtf8 reports its valid results, DecodeUtf8 and
 * LeadingCharacterBytes step by its lengths, and IsValidUtf8 and Utf16LeFromUtf8 build on
 * DecodeUtf8. Utf8SequenceSpan and UnfinishedUtf8Tail judge only byte shapes.
 */
#include "Utf8.h"

namespace quillmere {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes a sequence takes by its lead byte; 1 for a byte that leads no sequence.
size_t LengthByLead(unsigned char lead) {
    // 0xC0 and 0xC1 could only lead overlong forms, and leads past 0xF4 exceed U+10FFFF, so they
    // count as 1.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

struct TakenCharacter {
    Utf8Sequence Sequence;
    bool Valid = false;
};

// The character that starts `text` (not empty) as DecodeUtf8 takes it: a sequence that is no
// character becomes one U+FFFD for the lead byte and the continuation bytes that follow it.
TakenCharacter TakeFirstUtf8(std::string_view text) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {{lead, 1}, true};
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // The top bits fix the length and the low bits start the value: 0xE4 (1110 0100) gives length
    // 3, value 4.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    }
    // A lead that fits no pattern, such as a stray continuation byte or 0xF8, keeps length 0:
    // invalid, with one byte taken.
    size_t taken = 1;
    bool valid = length > 0;
    for (; valid && taken < length; ++taken) {
        // A missing or wrong byte stops taken here, so E4 41 yields one U+FFFD for E4 and leaves
        // the A for the next character.
        if (taken >= text.size() || !IsContinuation(byte(taken))) {
            valid = false;
            break;
        }
        // Each continuation adds six bits: E4 B8 80 gives ((4 << 6 | 0x38) << 6) | 0 = 0x4E00.
        codePoint = (codePoint << 6) | (byte(taken) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && (codePoint < minimum || codePoint > 0x10FFFF ||
                  (codePoint >= 0xD800 && codePoint <= 0xDFFF))) {
        // taken equals length here, so C0 80, which decodes to 0 below the minimum 0x80, becomes
        // one U+FFFD over both bytes.
        valid = false;
    }
    // taken is at least 1 in every case, so callers that step by it always advance.
    if (!valid) return {{Replacement, taken}, false};
    return {{codePoint, length}, true};
}

}  // namespace

Utf8Sequence DecodeFirstUtf8(std::string_view text) {
    if (text.empty()) return {};
    const TakenCharacter taken = TakeFirstUtf8(text);
    // A fault gives Length 0, not U+FFFD, so it differs from a real U+FFFD in the text.
    return taken.Valid ? taken.Sequence : Utf8Sequence{};
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            result.push_back(lead);
            ++i;
            continue;
        }
        const Utf8Sequence character = TakeFirstUtf8(text.substr(i)).Sequence;
        result.push_back(character.Code);
        i += character.Length;
    }
    return result;
}

size_t Utf8SequenceSpan(std::string_view text) {
    // text must not be empty. The overlong E0 80 80 spans 3 here, though TakeFirstUtf8 rejects it.
    const size_t length = LengthByLead(static_cast<unsigned char>(text[0]));
    if (length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) return 1;
    }
    return length;
}

size_t LeadingCharacterBytes(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
        // A fault counts as one character; the result never passes text.size(), and a count of 0
        // gives 0.
        at += TakeFirstUtf8(text.substr(at)).Sequence.Length;
    }
    return at;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

size_t UnfinishedUtf8Tail(std::string_view text) {
    // Three bytes back at most: F0 9F 98 at the end, a four-byte sequence short one byte, gives 3.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (IsContinuation(byte)) continue;  // look further back for the lead byte
        // A sequence that fits ends the text whole, and an ASCII lead has length 1, so both give
        // 0.
        return LengthByLead(byte) > back ? back : 0;
    }
    return 0;
}

// Valid text, and only valid text, comes back the same from decoding and encoding again: every
// fault turns into U+FFFD, which is three bytes no fault consists of.
bool IsValidUtf8(std::string_view text) {
    std::string again;
    again.reserve(text.size());
    for (char32_t c : DecodeUtf8(text)) AppendUtf8(again, c);
    return again == text;
}

std::string Utf8FromUtf16Le(std::string_view bytes, bool* valid) {
    const auto unit = [&bytes](size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    const size_t units = bytes.size() / 2;
    bool whole = bytes.size() % 2 == 0;
    std::string text;
    // Each two-byte unit makes at most three UTF-8 bytes.
    text.reserve(bytes.size() + bytes.size() / 2);
    for (size_t i = 0; i < units; ++i) {
        const char32_t first = unit(i);
        if (first < 0xD800 || first > 0xDFFF) {
            AppendUtf8(text, first);
        } else if (first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
                   unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            // A low surrogate first, or a high one without a low after it, becomes one U+FFFD; the
            // next unit is read alone.
            AppendUtf8(text, Replacement);
            whole = false;
        }
    }
    if (bytes.size() % 2 != 0) AppendUtf8(text, Replacement);
    if (valid != nullptr) *valid = whole;
    return text;
}

std::string Utf16LeFromUtf8(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size() * 2);
    const auto put = [&bytes](char32_t unit) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    };
    for (const char32_t c : DecodeUtf8(utf8)) {
        if (c < 0x10000) {
            put(c);
        } else {
            // Above U+FFFF the value less 0x10000 splits into two ten-bit halves: U+1F600 gives
            // D83D, then DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

std::string EscapeControls(std::string_view text) {
    // Controls, the line and paragraph separators, and the directional formatting characters.
    const auto escaped = [](char32_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x2028 && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
    };
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Sequence decoded = DecodeFirstUtf8(text.substr(at));
        // A byte that starts no valid character is shown alone, 0xFF as \xFF, and the next byte is
        // tried afresh.
        if (decoded.Length == 0) {
            const auto byte = static_cast<unsigned char>(text[at++]);
            shown += "\\x";
            shown += Digits[byte >> 4];
            shown += Digits[byte & 15];
        } else if (escaped(decoded.Code)) {
            std::string hex;
            for (char32_t c = decoded.Code; c != 0 || hex.empty(); c >>= 4) {
                hex.insert(hex.begin(), Digits[c & 15]);
            }
            shown += "\\u{" + hex + "}";
            at += decoded.Length;
        } else {
            shown += text.substr(at, decoded.Length);
            at += decoded.Length;
        }
    }
    return shown;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace quillmere
