/*
 * Creates a uniquely named folder under the system's temporary folder by trying random names,
 * removes it with its contents at destruction, and offers whole-file read, write and listing
 * helpers that throw std::runtime_error or a filesystem error on failure.
 */
#include "TempFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace quillmere::test {

// A name no other folder there has, made as mkdtemp makes it (and readable by its owner only),
// with the standard library alone so that it works on every system.
TempFolder::TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    constexpr std::string_view Letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Up to 100 random names of six from 62 characters; a name already taken returns false without
    // an error and is tried again, while any real error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "quillmere-";
        for (int i = 0; i < 6; ++i) name += Letters[random() % Letters.size()];
        std::error_code error;
        if (std::filesystem::create_directory(base / name, error)) {
            FPath = base / name;
            // Failing to set owner-only permissions is ignored; the folder is still used.
            std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return;
        }
        if (error) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Errors are dropped, as a destructor must not throw.
    std::filesystem::remove_all(FPath, ignored);
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
    // Truncates any file already there; the stream's state after the write tells whether opening
    // or writing failed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The directory iterator throws when the folder is missing; names sort by byte value.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillmere::test
