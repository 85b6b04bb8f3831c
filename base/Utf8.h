#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The character of the valid UTF-8 sequence that starts `text`, and the bytes it takes; a Length
// of 0 where the first byte starts no valid sequence (overlong forms and surrogates included)
// or `text` is empty.
struct Utf8Sequence {
    char32_t Code = 0;
    size_t Length = 0;
};
Utf8Sequence DecodeFirstUtf8(std::string_view text);

// Splits UTF-8 text into code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The bytes that the first `count` characters of UTF-8 text take, as DecodeUtf8 splits it, or
// all of it where it has fewer.
size_t LeadingCharacterBytes(std::string_view text, size_t count);

void AppendUtf8(std::string& out, char32_t codePoint);

// The bytes that the UTF-8 sequence starting `text` (not empty) spans by its lead byte and the
// continuation bytes after it, whether or not they make a character; 1 where the lead byte
// starts no sequence. A converter that refused a sequence skips this much for one replacement.
size_t Utf8SequenceSpan(std::string_view text);

// The bytes at the end of `text` that begin a UTF-8 sequence whose lead byte asks for more bytes
// than follow it: what a writer of text that comes in pieces holds back until the next piece
// completes it. 0 where `text` ends with a whole sequence, or with bytes that start none.
size_t UnfinishedUtf8Tail(std::string_view text);

// Whether every byte of `text` belongs to a valid UTF-8 sequence of a character.
bool IsValidUtf8(std::string_view text);

// UTF-16LE bytes as UTF-8. A lone surrogate, and an odd last byte, become U+FFFD; `valid`, when
// given, tells whether there were none.
std::string Utf8FromUtf16Le(std::string_view bytes, bool* valid = nullptr);

// UTF-8 as UTF-16LE bytes; a byte that starts no valid sequence becomes U+FFFD.
std::string Utf16LeFromUtf8(std::string_view utf8);

// `text` fit for one line of a message: control characters (tab and line breaks among them),
// the line and paragraph separators and the controls that reorder text as "\u{N}", and every
// byte that is not part of valid UTF-8 as "\xNN"; all else as it is. A terminal shows the
// result as text, whatever `text` held.
std::string EscapeControls(std::string_view text);

// A path named by UTF-8 text, and a path's name as UTF-8, alike on every system (a path made
// from a plain narrow string takes the system's narrow encoding, which on Windows is not UTF-8).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace quillmere
