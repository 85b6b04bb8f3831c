/*
 * Mounts a tmpfs of the given size over the folder with mount(2), keeping strerror's text on
 * failure; only a successful mount is unmounted at the end.
 */
#include "MountedTmpfs.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/mount.h>

namespace quillmere::test {

MountedTmpfs::MountedTmpfs(const std::filesystem::path& where, const std::string& size)
    : FPath(where) {
    std::filesystem::create_directories(FPath);
    if (mount("tmpfs", FPath.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        FError = std::strerror(errno);
    }
}

MountedTmpfs::~MountedTmpfs() {
    if (FError.empty()) umount(FPath.c_str());
}

void MountedTmpfs::Fill() const {
    // Each 512-byte block is flushed, so the stream fails as soon as the file system is full and
    // the loop stops.
    std::ofstream filler(FPath / "filler", std::ios::binary);
    const std::string block(512, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
}

bool MountedTmpfs::MakeReadOnly() {
    // Remounts the same tmpfs read-only in place.
    return mount(nullptr, FPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace quillmere::test
