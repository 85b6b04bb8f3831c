#include "SkinFolder.h"

namespace quillmere {

namespace fs = std::filesystem;

std::vector<std::string> ListFolderFiles(const fs::path& folder, const std::string& filter) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (name.find(filter) == std::string::npos) continue;
        // Only plain files (a link counts as what it leads to): a pipe or device named like a
        // skin would hang or harm whoever reads it.
        std::error_code kindError;
        if (!entry->is_regular_file(kindError)) continue;
        names.push_back(name);
    }
    return names;
}

}  // namespace quillmere
