// What a file's replacement does alike on every system; the system's own calls are in
// FileBytes.cpp (POSIX) and FileBytes_windows.cpp.

#include <cerrno>

#include "FileBytes.h"

namespace quillmere {

bool FileReplacement::Fail(int error) {
    if (FError == 0) FError = error != 0 ? error : EIO;
    return false;
}

bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes, int* error) {
    FileReplacement replacement(path);
    const bool replaced = replacement.Write(bytes) && replacement.Commit();
    if (error != nullptr) *error = replacement.Error();
    return replaced;
}

}  // namespace quillmere
