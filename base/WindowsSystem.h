#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What the Windows implementations of every part share: UTF-8 ↔ UTF-16 for the wide calls, the
// paths those calls take, and the system's errors in the errno terms of the common interfaces.
// Built on Windows only.

namespace quillmere {

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// The path as the wide calls take it, with backslashes between its parts. The standard library
// makes a path from a narrow string one byte a character; the program's narrow strings are
// UTF-8, so each run of such characters that reads as UTF-8 is read as UTF-8 again (a real name
// is never a run of Latin-1 letters that happens to spell valid UTF-8).
std::wstring WidePath(const std::filesystem::path& path);

// The errno value that stands for a Windows error code (GetLastError, or a socket's
// WSAGetLastError) in the interfaces that report errno; EIO for one without a counterpart.
int ErrnoFromWindowsError(unsigned long error);

}  // namespace quillmere
