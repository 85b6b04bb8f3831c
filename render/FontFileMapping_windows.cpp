/*
 * Gives FreeType a font file's bytes on Windows. A path starting with SystemFontPrefix names a
 * face the system holds, whose bytes are copied whole into memory. Any other path is opened with
 * full sharing, checked to be a disk file that is no directory and at most maxBytes, and mapped
 * read-only.
 */
#include "FontFileMapping_p.h"

#include <cstring>
#include <vector>

#include <windows.h>

#include "SystemFonts_p.h"
#include "WindowsSystem.h"

namespace quillmere {
namespace {

// Owns the mapped view, so the bytes stay readable until the last shared owner lets it go.
class ViewOfFile final : public MappedFontFile {
public:
    ~ViewOfFile() override {
        if (Data != nullptr) UnmapViewOfFile(Data);
    }
};

// A face of the system, read into memory once.
class SystemFontCopy final : public MappedFontFile {
public:
    std::vector<unsigned char> Bytes;
};

std::string SystemError() { return std::strerror(ErrnoFromWindowsError(GetLastError())); }

}  // namespace

Expected<std::shared_ptr<const MappedFontFile>> MapFontFile(const std::string& path,
                                                            size_t maxBytes) {
    using Mapped = Expected<std::shared_ptr<const MappedFontFile>>;
    std::string failure;
    if (path.starts_with(SystemFontPrefix)) {
        auto copy = std::make_shared<SystemFontCopy>();
        if (!SystemFontBytes(path.substr(SystemFontPrefix.size()), maxBytes, copy->Bytes,
                             failure)) {
            return Outcome::Failed(failure);
        }
        copy->Data = copy->Bytes.data();
        copy->Size = copy->Bytes.size();
        return Mapped(copy);
    }
    // Others may go on writing, renaming or deleting the file: the mapping keeps what was read.
    HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Outcome::Failed(SystemError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool plain = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!plain) {
        CloseHandle(file);
        return Outcome::Failed("not a regular file");
    }
    // The size comes from the handle already opened, not the path, so a file swapped in after
    // opening cannot change it; high 1 and low 0 give 4 GiB.
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) {
        CloseHandle(file);
        return Outcome::Failed("larger than " + std::to_string(maxBytes) + " bytes");
    }
    auto mapped = std::make_shared<ViewOfFile>();
    mapped->Size = static_cast<size_t>(size);
    // An empty file is not mapped, since a mapping of length zero cannot be made; Data stays null
    // with Size 0, and that still succeeds.
    if (size > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            mapped->Data =
                static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        }
        // The error is read at once, before CloseHandle can change the thread's last error.
        if (mapped->Data == nullptr) failure = SystemError();
        if (mapping != nullptr) CloseHandle(mapping);
    }
    // Closing the mapping and file handles leaves the view valid; only the view is kept.
    CloseHandle(file);
    if (mapped->Data == nullptr && size != 0) return Outcome::Failed(failure);
    return Mapped(mapped);
}

}  // namespace quillmere
