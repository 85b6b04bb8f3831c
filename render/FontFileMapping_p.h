#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quillmere {

// A font file's bytes as FreeType reads them, mapped into memory as FreeType maps the files it
// opens itself; unmapped when the last face that reads them goes.
class MappedFontFile {
public:
    virtual ~MappedFontFile() = default;

    const unsigned char* Data = nullptr;  // null for an empty file
    size_t Size = 0;
};

// The font file at `path` (UTF-8), opened without blocking and judged by what was opened: a
// FIFO or a device swapped in between a check and the opening is never waited on. Nothing where
// it is no regular file of at most `maxBytes` bytes or cannot be mapped, the reason in `failure`.
// On Windows the path may also name a face the system holds (see SystemFontPath), whose bytes
// the system gives.
std::shared_ptr<const MappedFontFile> MapFontFile(const std::string& path, size_t maxBytes,
                                                  std::string& failure);

}  // namespace quillmere
