#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Outcome.h"

namespace quillmere {

// A font file's bytes as FreeType reads them, until the last face that reads them goes. On Windows
// (where a mapped file cannot be cut short) they are mapped into memory as FreeType maps the files
// it opens itself; on Linux they are read from the open file as FreeType asks for them, so that a
// file cut short while in use makes a read come short rather than end the program with SIGBUS.
class MappedFontFile {
public:
    virtual ~MappedFontFile() = default;

    // Copies up to `count` bytes at `offset` into `buffer` where Data is null: the bytes copied,
    // fewer than asked only where the file was cut short since it was opened. Safe from any thread.
    virtual size_t Read(size_t /*offset*/, unsigned char* /*buffer*/, size_t /*count*/) const {
        return 0;
    }

    const unsigned char* Data = nullptr;  // the bytes in memory; null where they are read
    size_t Size = 0;
};

// The font file at `path` (UTF-8), opened without blocking and judged by what was opened: a
// FIFO or a device swapped in between a check and the opening is never waited on. A failure
// where it is no regular file of at most `maxBytes` bytes or cannot be opened, which says why.
// On Windows the path may also name a face the system holds (see SystemFontPath), whose bytes
// the system gives.
Expected<std::shared_ptr<const MappedFontFile>> MapFontFile(const std::string& path,
                                                            size_t maxBytes);

}  // namespace quillmere
