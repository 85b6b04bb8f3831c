#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "WindowsSystem.h"

// Whole files on Windows, with the wide calls: a file is judged by the handle it was opened as
// (a folder, a pipe or a device is refused and never read), and a file is replaced whole by a
// new file beside it that ReplaceFileW puts in place, so that the old file's attributes,
// security and creation time stay; where there was no file, MoveFileExW moves the new one there.

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class Handle final {
public:
    explicit Handle(HANDLE handle) : FHandle(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(FHandle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

int LastErrno() { return ErrnoFromWindowsError(GetLastError()); }

// Opened for reading without keeping others from writing, renaming or deleting it; a folder
// opens too (and is then refused by its type), so that it reads as a folder, not as "access
// denied".
HANDLE OpenForReading(const fs::path& path) {
    return CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What kind of thing the handle is: 0 for a plain file on a disk, else the errno that refuses
// it (EISDIR for a folder, EINVAL for a pipe, a console or another device).
int RefusedKind(HANDLE handle, uint64_t& size) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return EINVAL;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return LastErrno();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return 0;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The file a symbolic link at `path` leads to; `path` itself otherwise, and for a dangling link.
fs::path FollowLink(const fs::path& path) {
    const fs::path wide(WidePath(path));
    std::error_code error;
    if (!fs::is_symlink(wide, error)) return wide;
    fs::path target = fs::canonical(wide, error);
    return error ? wide : target;
}

// A new, empty file beside `target` that no one else has, as a C runtime descriptor, or -1 with
// errno set.
int CreateSiblingFile(const fs::path& target, const FileReplacement::Style& style,
                      fs::path& created) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    const std::wstring stem = (style.Stem.empty() ? L"." + target.filename().wstring() + L".tmp"
                                                  : WideFromUtf8(style.Stem)) +
                              std::to_wstring(GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder / (stem + L"-" + std::to_wstring(attempt) + WideFromUtf8(style.Suffix));
        HANDLE handle = CreateFileW(created.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const int descriptor =
                _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            if (descriptor >= 0) return descriptor;
            CloseHandle(handle);
            DeleteFileW(created.c_str());
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = ErrnoFromWindowsError(error);
            created.clear();
            return -1;
        }
    }
    created.clear();
    errno = EEXIST;
    return -1;
}

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

}  // namespace

Expected<std::string> ReadBoundedFile(const fs::path& path, uint64_t maxBytes) {
    const auto fail = [](std::string reason, int error = 0) -> Expected<std::string> {
        return Outcome::Failed(std::move(reason), error);
    };
    const Handle file(OpenForReading(path));
    if (!file.Valid()) {
        const int error = LastErrno();
        return fail(std::strerror(error), error);
    }
    uint64_t size = 0;
    if (const int refused = RefusedKind(file.Get(), size); refused != 0) {
        return fail(
            refused == EISDIR || refused == EINVAL ? "not a regular file" : std::strerror(refused),
            refused);
    }
    if (size > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    // One byte more than the file said it holds shows a file that grew meanwhile.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 30));
        if (!ReadFile(file.Get(), bytes.data() + got, want, &n, nullptr)) {
            const int error = LastErrno();
            return fail(std::strerror(error), error);
        }
        if (n == 0) break;
        got += n;
    }
    if (got > size) return fail("it grew while it was read", EFBIG);
    bytes.resize(got);
    return bytes;
}

FileReplacement::FileReplacement(const fs::path& path, const Style& style)
    : FTarget(style.LikeOldFile ? FollowLink(path) : fs::path(WidePath(path))),
      FDurable(style.Durable),
      FLikeOldFile(style.LikeOldFile) {
    if (FLikeOldFile) {
        const DWORD attributes = GetFileAttributesW(FTarget.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            const Handle old(OpenForReading(FTarget));
            uint64_t size = 0;
            if (!old.Valid()) {
                Fail(LastErrno());
                return;
            }
            if (const int refused = RefusedKind(old.Get(), size); refused != 0) {
                Fail(refused);
                return;
            }
            // The profile functions refuse a read-only file; so do we, though the folder would
            // let us replace it.
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                Fail(EACCES);
                return;
            }
        }
    }
    FDescriptor = CreateSiblingFile(FTarget, style, FTemporary);
    if (FDescriptor < 0) Fail(errno != 0 ? errno : EEXIST);
}

FileReplacement::~FileReplacement() {
    if (FDescriptor >= 0) _close(FDescriptor);
    if (!FCommitted && !FTemporary.empty()) DeleteFileW(FTemporary.c_str());
}

bool FileReplacement::Write(std::string_view bytes) {
    if (!Ok()) return false;
    return WriteAll(HandleOf(FDescriptor), bytes) || Fail(LastErrno());
}

bool FileReplacement::Commit() {
    if (!Ok()) return false;
    if (FDurable && !FlushFileBuffers(HandleOf(FDescriptor))) return Fail(LastErrno());
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    if (_close(descriptor) != 0) return Fail(errno);
    // ReplaceFileW keeps the old file's attributes, security and creation time; it needs an old
    // file, and where there is none (or it may not be kept, as for a fetched file) the new file
    // simply moves into place.
    bool replaced = false;
    if (FLikeOldFile) {
        // Not every ReplaceFileW keeps them (Wine's does not): the new file takes the old
        // file's hidden, system and archive marks itself.
        constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD old = GetFileAttributesW(FTarget.c_str());
        if (old != INVALID_FILE_ATTRIBUTES && (old & Kept) != 0) {
            SetFileAttributesW(FTemporary.c_str(), old & Kept);
        }
        replaced = ReplaceFileW(FTarget.c_str(), FTemporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        if (!replaced) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return Fail(ErrnoFromWindowsError(error));
        }
    }
    if (!replaced) {
        const DWORD flags =
            MOVEFILE_REPLACE_EXISTING | (FDurable ? DWORD{MOVEFILE_WRITE_THROUGH} : DWORD{0});
        if (!MoveFileExW(FTemporary.c_str(), FTarget.c_str(), flags)) return Fail(LastErrno());
    }
    FCommitted = true;
    return true;
}

}  // namespace quillmere
