/*
 * Reads a whole plain file and replaces a file's bytes by writing a new sibling file, syncing it
 * and renaming it over the target. FileDescriptor owns each descriptor, so every early return
 * closes it, and its Close lets the writer check the close result before renaming. Replacement
 * first follows a symbolic link, so the link stays and its target is swapped. It copies the old
 * permission bits, and on failure it removes the temporary file.
 */
#include "FileBytes.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor it holds at scope end.
class FileDescriptor final {
public:
    explicit FileDescriptor(int descriptor) : FDescriptor(descriptor) {}
    ~FileDescriptor() {
        if (FDescriptor >= 0) close(FDescriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return FDescriptor; }
    // Marks the descriptor released before closing, so the destructor never closes it a second
    // time, even when close fails.
    bool Close() {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int FDescriptor;
};

// Loops because write may take only part of the bytes; an interrupted call retries, and any other
// error gives false.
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
int CreateSiblingFile(const fs::path& target, fs::path& created) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The process id and the attempt number make clashes unlikely, and O_EXCL guarantees the file
    // is new, e.g. ".a.ini.tmp42-0", then "-1".
    const std::string stem = "." + target.filename().string() + ".tmp" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder / (stem + "-" + std::to_string(attempt));
        const int descriptor = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only an existing name moves on to the next attempt; any other failure ends the search
        // with open's -1.
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Syncs the folder so that the rename itself reaches the disk; failures are ignored, since the
// file is already in place.
void SyncFolder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    FileDescriptor descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.Get() >= 0) fsync(descriptor.Get());
}

}  // namespace

FileContents ReadFileBytes(const fs::path& path) {
    // O_NONBLOCK keeps open from waiting on a pipe or device, which the S_ISREG check then
    // refuses.
    FileDescriptor descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (descriptor.Get() < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? FileState::Missing : FileState::Unreadable, {}};
    }
    struct stat status {};
    if (fstat(descriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {FileState::Unreadable, {}};
    }
    std::string bytes;
    // The size is only a hint; reading to end of file also covers a file that changes size
    // meanwhile.
    bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(descriptor.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return {FileState::Unreadable, {}};
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return {FileState::Read, std::move(bytes)};
}

bool ReplaceFileBytes(const fs::path& path, std::string_view bytes) {
    const fs::path target = FollowLink(path);
    std::optional<mode_t> oldMode;
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) return false;
        // The profile functions refuse a read-only file; so do we, though the folder would let
        // us replace it.
        if (access(target.c_str(), W_OK) != 0) return false;
        // Masking with 07777 keeps the permission, set-id and sticky bits but drops the file type.
        // A missing target leaves this empty, so the new file keeps open's 0666 less the umask.
        oldMode = status.st_mode & 07777;
    }

    fs::path temporary;
    FileDescriptor descriptor(CreateSiblingFile(target, temporary));
    if (descriptor.Get() < 0) return false;
    // The mode is set before any byte is written, and fsync runs before the rename so the path
    // never names unwritten data.
    const bool written = (!oldMode || fchmod(descriptor.Get(), *oldMode) == 0) &&
                         WriteAll(descriptor.Get(), bytes) && fsync(descriptor.Get()) == 0;
    // A deferred write error can surface at close, so its result counts too.
    if (!descriptor.Close() || !written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(target);
    return true;
}

}  // namespace quillmere
