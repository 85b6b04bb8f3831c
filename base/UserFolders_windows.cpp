#include "UserFolders.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include "WindowsSystem.h"

// The same folders on Windows, where their places are the system's known folders: a variable
// set to an absolute path still counts (so that a test or a user can move them), and otherwise
// the configuration and the data go to the roaming application data (%APPDATA%), and the cache
// and the state to the local one (%LOCALAPPDATA%). Search paths are lists split by ";".

namespace quillmere {
namespace {

std::string Variable(const char* name) {
    const std::wstring wideName = WideFromUtf8(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length < size ? length : 0);
    return Utf8FromWide(value);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive's folder (C:\Users) or a share's (\\server\share); C:x and \x hang on the current
// drive and its folder and do not count.
bool IsAbsolute(std::string_view path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && IsSeparator(path[2]);
    const bool share =
        path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || share;
}

std::string KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    std::string result;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
        result = Utf8FromWide(folder);
    }
    CoTaskMemFree(folder);
    return result;
}

bool IsLocal(std::string_view variable) {
    return variable == "XDG_CACHE_HOME" || variable == "XDG_STATE_HOME";
}

}  // namespace

std::string HomeFolder() {
    const std::string profile = Variable("USERPROFILE");
    return IsAbsolute(profile) ? profile : KnownFolder(FOLDERID_Profile);
}

std::string XdgBaseFolder(const char* variable, std::string_view) {
    std::string value = Variable(variable);
    if (IsAbsolute(value)) return value;
    return KnownFolder(IsLocal(variable) ? FOLDERID_LocalAppData : FOLDERID_RoamingAppData);
}

std::vector<std::string> XdgSearchFolders(const char* variable, std::string_view) {
    const std::string list = Variable(variable);
    std::vector<std::string> folders;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string_view folder(list.data() + start, end - start);
        if (IsAbsolute(folder)) folders.emplace_back(folder);
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> ProgramFilesFolders() {
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        if (std::string folder = KnownFolder(id); !folder.empty()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

}  // namespace quillmere
