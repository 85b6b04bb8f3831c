#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

// A new, empty folder under the system's temporary folder, removed with all it holds at scope
// end.
class TempFolder final {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

}  // namespace quillmere::test
