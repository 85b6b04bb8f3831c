#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The bare names of the plain files in `folder` whose names contain `filter` (a case-sensitive
// substring anywhere in the name), in the order the file system gives them. Hidden and system
// files count; names that begin with "." and folders never do. A folder that is missing or
// cannot be read gives an empty list.
std::vector<std::string> ListFolderFiles(const std::filesystem::path& folder,
                                         const std::string& filter);

// The text that shows the raw file name `name` (UTF-8 when it is valid UTF-8): printable
// characters as they are; every byte that is not part of valid UTF-8 as "\xNN"; control,
// invisible and formatting characters, spaces other than the plain one, and U+FFFD (which looks
// like a byte that could not be read) as "\u{N}"; plain spaces at either end as "\x20"; and "\"
// as "\\". Two different names never show the same.
std::string ShownFileName(std::string_view name);

// True when `name` is valid UTF-8 without control characters and without blanks at its ends:
// the settings file keeps a path ending in such a name exactly as it is.
bool IsStorableFileName(std::string_view name);

}  // namespace quillmere
