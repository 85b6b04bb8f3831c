/*
 * Bridges the program's UTF-8 strings and the UTF-16 Windows calls, and maps Windows error codes
 * to errno. Both converters ask the system for the output length with a null buffer, then convert
 * into a string of exactly that size. WidePath repairs path names whose UTF-8 bytes were widened
 * one byte a character, and swaps slashes for backslashes.
 */
#include "WindowsSystem.h"

#include <cerrno>

#include <windows.h>

#include "Utf8.h"

namespace quillmere {

std::wstring WideFromUtf8(std::string_view utf8) {
    // Empty input returns at once, since the conversion call fails on a zero size.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    // The size is explicit, not -1, so no terminating null is written into the string.
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring WidePath(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    std::wstring wide;
    wide.reserve(native.size());
    for (size_t i = 0; i < native.size();) {
        // Characters below 0x80 or above 0xFF cannot be widened UTF-8 bytes and pass through as
        // they are.
        if (native[i] < 0x80 || native[i] > 0xFF) {
            // Not every call takes a slash for a backslash (ReplaceFileW does not).
            wide += native[i] == L'/' ? L'\\' : native[i];
            ++i;
            continue;
        }
        size_t end = i;
        std::string bytes;
        // The run ends at any character outside 0x80–0xFF; ASCII never sits inside a UTF-8
        // sequence, so no character is split.
        while (end < native.size() && native[end] >= 0x80 && native[end] <= 0xFF) {
            bytes += static_cast<char>(native[end++]);
        }
        // For example U+00C3 U+00A9, the bytes C3 A9, read as UTF-8 give U+00E9; an invalid run
        // stays the Latin-1 characters it was.
        if (IsValidUtf8(bytes)) {
            wide += WideFromUtf8(bytes);
        } else {
            wide.append(native, i, end - i);
        }
        i = end;
    }
    return wide;
}

int ErrnoFromWindowsError(unsigned long error) {
    // One switch serves file and socket errors; several codes share one errno, so a sharing
    // violation reads as EACCES, like a refusal.
    switch (error) {
        case ERROR_SUCCESS:
            // 0 is what Outcome takes for no system reason.
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_CANNOT_MAKE:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        // The sockets' own codes, as a connection's failure gives them.
        case WSAECONNREFUSED:
            return ECONNREFUSED;
        case WSAETIMEDOUT:
            return ETIMEDOUT;
        case WSAECONNRESET:
            return ECONNRESET;
        case WSAECONNABORTED:
            return ECONNABORTED;
        case WSAENETUNREACH:
        case WSAENETDOWN:
            return ENETUNREACH;
        case WSAEHOSTUNREACH:
        case WSAEHOSTDOWN:
            return EHOSTUNREACH;
        case WSAEADDRNOTAVAIL:
            return EADDRNOTAVAIL;
        default:
            return EIO;
    }
}

}  // namespace quillmere
