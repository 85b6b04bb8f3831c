#pragma once

#include <filesystem>
#include <string>

namespace quillmere::test {

// A small file system of its own over a folder (made if missing), unmounted again at scope end.
// Mounting needs root; Error() tells why it failed.
class MountedTmpfs final {
public:
    // `size` as mount(8) takes it, e.g. "64k".
    MountedTmpfs(const std::filesystem::path& where, const std::string& size);
    ~MountedTmpfs();
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    const std::string& Error() const { return FError; }

    // Writes a filler file until nothing more fits.
    void Fill() const;

    // From now on nobody, root included, can write there.
    bool MakeReadOnly();

private:
    std::filesystem::path FPath;
    std::string FError;
};

}  // namespace quillmere::test
