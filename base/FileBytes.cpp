#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The file a symbolic link at `path` leads to; `path` itself otherwise, and for a dangling link.
fs::path FollowLink(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::canonical(path, error);
    return error ? path : target;
}

// A new, empty file beside `target` that no one else has, or -1.
int CreateSiblingFile(const fs::path& target, const FileReplacement::Style& style,
                      fs::path& created) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string stem =
        (style.Stem.empty() ? "." + target.filename().string() + ".tmp" : style.Stem) +
        std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder / (stem + "-" + std::to_string(attempt) + style.Suffix);
        const int descriptor = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                    static_cast<mode_t>(style.CreateMode));
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) break;
    }
    // Nothing of ours is at the last name tried, so nothing is to be removed later.
    const int error = errno;
    created.clear();
    errno = error;
    return -1;
}

void SyncFolder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    FileDescriptor descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.Get() >= 0) fsync(descriptor.Get());
}

}  // namespace

Expected<BoundedFile> OpenBoundedFile(const fs::path& path, uint64_t maxBytes) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0) {
        return Outcome::Failed(std::strerror(errno), errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Outcome::Failed("not a regular file", S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > maxBytes) {
        return Outcome::Failed("larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    }
    return BoundedFile{std::move(file), static_cast<uint64_t>(status.st_size)};
}

Expected<std::string> ReadBoundedFile(const fs::path& path, uint64_t maxBytes) {
    const Expected<BoundedFile> file = OpenBoundedFile(path, maxBytes);
    if (!file) return file.Failure();
    // One byte more than the file said it holds shows a file that grew meanwhile.
    std::string bytes(static_cast<size_t>(file->Size) + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(file->File.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Outcome::Failed(std::strerror(errno), errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > file->Size) return Outcome::Failed("it grew while it was read", EFBIG);
    bytes.resize(got);
    return bytes;
}

FileReplacement::FileReplacement(const fs::path& path, const Style& style)
    : FTarget(style.LikeOldFile ? FollowLink(path) : path),
      FDurable(style.Durable),
      FLikeOldFile(style.LikeOldFile) {
    if (!FLikeOldFile) {
        FDescriptor = CreateSiblingFile(FTarget, style, FTemporary);
        if (FDescriptor < 0) Fail(errno != 0 ? errno : EEXIST);
        return;
    }
    struct stat status {};
    std::optional<struct stat> old;
    if (stat(FTarget.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            Fail(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
            return;
        }
        // The profile functions refuse a read-only file; so do we, though the folder would let
        // us replace it.
        if (access(FTarget.c_str(), W_OK) != 0) {
            Fail(errno);
            return;
        }
        old = status;
    }
    FDescriptor = CreateSiblingFile(FTarget, style, FTemporary);
    if (FDescriptor < 0) {
        Fail(errno != 0 ? errno : EEXIST);
        return;
    }
    if (!old) return;
    // Owner and group first: a change of owner clears the set-user-ID and set-group-ID bits,
    // which the mode then puts back. Only a privileged process may give a file away, and only a
    // member of the group may set it: where neither is allowed, the new file stays ours.
    if (fchown(FDescriptor, old->st_uid, old->st_gid) != 0) {
        (void)fchown(FDescriptor, static_cast<uid_t>(-1), old->st_gid);
    }
    if (fchmod(FDescriptor, old->st_mode & 07777) != 0) Fail(errno);
}

FileReplacement::~FileReplacement() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FCommitted && !FTemporary.empty()) unlink(FTemporary.c_str());
}

bool FileReplacement::Write(std::string_view bytes) {
    if (!Ok()) return false;
    return WriteAll(FDescriptor, bytes) || Fail(errno);
}

bool FileReplacement::Commit() {
    if (!Ok()) return false;
    if (FDurable && fsync(FDescriptor) != 0) return Fail(errno);
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    if (close(descriptor) != 0) return Fail(errno);
    if (rename(FTemporary.c_str(), FTarget.c_str()) != 0) return Fail(errno);
    FCommitted = true;
    if (FDurable) SyncFolder(FTarget);
    return true;
}

}  // namespace quillmere
