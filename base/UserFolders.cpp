/*
 * Reads XDG folders from environment variables on POSIX systems: a value counts only when it
 * starts with '/', else a suffix after $HOME or a colon-separated fallback list is used.
 */
#include "UserFolders.h"

#include <cstdlib>

namespace quillmere {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to nothing.
    return value != nullptr ? value : "";
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::string HomeFolder() {
    std::string home = Variable("HOME");
    return IsAbsolute(home) ? home : std::string();
}

std::string XdgBaseFolder(const char* variable, std::string_view underHome) {
    std::string value = Variable(variable);
    if (IsAbsolute(value)) return value;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + std::string(underHome);
}

std::vector<std::string> XdgSearchFolders(const char* variable, std::string_view fallback) {
    std::string list = Variable(variable);
    if (list.empty()) list = fallback;
    std::vector<std::string> folders;
    // The <= reads the piece after the last colon; empty and relative pieces are dropped, so
    // "/a::b:" gives only /a.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view folder(list.data() + start, end - start);
        if (IsAbsolute(folder)) folders.emplace_back(folder);
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> ProgramFilesFolders() { return {}; }

}  // namespace quillmere
