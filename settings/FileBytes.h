#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

enum class FileState { Read, Missing, Unreadable };

struct FileContents {
    FileState State = FileState::Missing;
    std::string Bytes;  // empty unless State is Read
};

// The whole file. Missing when nothing is at the path (or a folder on the way is a file);
// Unreadable when something is there that cannot be read as a plain file: no permission, a
// folder, a device or pipe (never waited on).
FileContents ReadFileBytes(const std::filesystem::path& path);

// Makes `bytes` the file's contents without ever leaving a half-written file: they go to a new
// file in the same folder, which is synced and then renamed over the path. A symbolic link at
// the path is followed, and an existing file keeps its permission bits. False, with the old
// file as it was, when the file is read-only or not a plain file, the folder cannot take the new
// file, or any write fails (a full disk).
bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quillmere
