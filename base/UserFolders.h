#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The user's folders as the XDG base directories name them, read the same way by every part:
// a variable counts only when it holds an absolute path, and the home folder only when $HOME
// does. On Windows a variable still counts, but without one the folders are the system's own:
// %APPDATA% for the configuration and data, %LOCALAPPDATA% for the cache and state, the user's
// profile as the home folder; search paths are split by ";" and have no fallback there.

// $HOME, or empty where it is unset or relative.
std::string HomeFolder();

// The folder an XDG variable names ("XDG_CONFIG_HOME"), else `underHome` ("/.config") in the home
// folder; empty where neither is known.
std::string XdgBaseFolder(const char* variable, std::string_view underHome);

// The absolute folders of an XDG search path ("XDG_DATA_DIRS"), most important first; those of
// `fallback` ("/usr/local/share:/usr/share") where the variable is unset or empty.
std::vector<std::string> XdgSearchFolders(const char* variable, std::string_view fallback);

// The system's folders for installed programs (Program Files, and Program Files (x86) where
// there is one) on Windows; none on other systems.
std::vector<std::string> ProgramFilesFolders();

}  // namespace quillmere
