#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Outcome.h"

namespace quillmere {

// Closes the descriptor it holds at scope end.
class FileDescriptor final {
public:
    explicit FileDescriptor(int descriptor) : FDescriptor(descriptor) {}
    ~FileDescriptor() {
        if (FDescriptor >= 0) close(FDescriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : FDescriptor(other.FDescriptor) {
        other.FDescriptor = -1;
    }
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    int Get() const { return FDescriptor; }
    bool Close() {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int FDescriptor;
};

#ifndef _WIN32
// A regular file (a link counts as what it leads to) of at most `maxBytes` bytes, opened for
// reading without blocking and judged by what was opened: a FIFO, a device or a folder swapped
// in between a check and the opening is refused and never waited on. Its size as it was opened.
struct BoundedFile {
    FileDescriptor File;
    uint64_t Size = 0;
};
Expected<BoundedFile> OpenBoundedFile(const std::filesystem::path& path, uint64_t maxBytes);
#endif

// The whole of a regular file (a link counts as what it leads to) of at most `maxBytes` bytes,
// read from the one descriptor it is opened as, without blocking: a FIFO, a device or a folder is
// refused and never waited on, and so is a file that grows while it is read. Where it cannot be
// had, the failure says why in a few words (the system's, where it gave them) and its errno:
// ENOENT or ENOTDIR where nothing is at the path, EISDIR for a folder, EINVAL for another kind of
// file, EFBIG for one larger than `maxBytes` or growing meanwhile.
Expected<std::string> ReadBoundedFile(const std::filesystem::path& path, uint64_t maxBytes);

// A file's new contents, written piece by piece and put in place whole or not at all: the bytes
// go to a new file in the same folder, which Commit syncs and renames over the path. A symbolic
// link at the path is followed; an existing file keeps its permission bits and, where this
// process may set them, its owner and group. Until Commit succeeds the old file stays exactly as
// it was; the new file is removed when the object goes without a successful Commit.
//
// The path is refused when something other than a plain file is there, when the file is
// read-only, or when the folder cannot take the new file. After any failure Error() holds the
// system's errno of it, and the other calls do nothing and report failure.
class FileReplacement final {
public:
    // How the new file is made. The default suits a file the user keeps (the settings, the
    // CLI's output); a fetched file takes none of the old file's traits.
    struct Style {
        // The new file is Stem + process id + "-" + attempt + Suffix in the target's folder; an
        // empty Stem means "." + the target's name + ".tmp". A leading "." keeps it out of
        // folder listings.
        std::string Stem{};
        std::string Suffix{};
        // Follow a symbolic link at the path, refuse a read-only file and give the new file the
        // old one's permission bits and owner. Without it the link or file is simply replaced
        // and the new file gets CreateMode (less the umask).
        bool LikeOldFile = true;
        unsigned CreateMode = 0666;
        // Commit waits for the bytes to reach the disk before the rename, so that a crash
        // leaves the old file or the new one whole. A file that can be made again (a cache)
        // goes without.
        bool Durable = true;
    };

    explicit FileReplacement(const std::filesystem::path& path) : FileReplacement(path, Style{}) {}
    FileReplacement(const std::filesystem::path& path, const Style& style);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Ok() const { return FError == 0; }
    int Error() const { return FError; }
    // The new file the bytes go to until Commit; empty where none was made.
    const std::filesystem::path& NewFilePath() const { return FTemporary; }

    bool Write(std::string_view bytes);
    bool Commit();

private:
    bool Fail(int error);

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    bool FDurable = true;
    bool FLikeOldFile = true;
    int FDescriptor = -1;
    int FError = 0;
    bool FCommitted = false;
};

// Makes `bytes` the file's contents through a FileReplacement. False, with the old file as it
// was, when the file is read-only or not a plain file, the folder cannot take the new file, or
// any write fails (a full disk); the failure's errno in `error` when that is given.
bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes,
                      int* error = nullptr);

}  // namespace quillmere
