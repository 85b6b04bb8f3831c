#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The settings file's bytes are code page 936, read and written as GB18030: a superset that
// reads every byte sequence code page 936 writes the same way and holds every other character
// too. These are the only places where text crosses between UTF-8 and those bytes.

// GB18030 (code page 936) bytes to UTF-8. A byte that starts no valid character becomes U+FFFD
// and decoding goes on with the next byte; the lone byte 0x80, which code page 936 writes for
// the euro sign but GB18030 does not use, is read as the euro sign.
std::string CodePageToUtf8(std::string_view bytes);

// UTF-8 to GB18030 bytes. A byte that starts no valid UTF-8 sequence is written as U+FFFD.
std::string Utf8ToCodePage(std::string_view utf8);

}  // namespace quillmere
