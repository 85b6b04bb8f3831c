#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

// The bare names of the plain files in `folder` whose names contain `filter` (a case-sensitive
// substring anywhere in the name), in the order the file system gives them. Hidden and system
// files count; names that begin with "." and folders never do. A folder that is missing or
// cannot be read gives an empty list.
std::vector<std::string> ListFolderFiles(const std::filesystem::path& folder,
                                         const std::string& filter);

}  // namespace quillmere
