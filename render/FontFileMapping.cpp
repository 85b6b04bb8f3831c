#include "FontFileMapping_p.h"

#include <cerrno>

#include <unistd.h>

#include "FileBytes.h"

namespace quillmere {
namespace {

// A font file read as FreeType asks for its bytes, each read into FreeType's own memory from the
// one descriptor the file was opened as. A mapping of the file would end the program with SIGBUS
// at the first byte it touched past a cut (a new version copied over the file in place); a read
// past the cut only comes short.
class FontFileReader final : public MappedFontFile {
public:
    explicit FontFileReader(BoundedFile file) : FFile(std::move(file.File)) {
        Size = static_cast<size_t>(file.Size);
    }

    size_t Read(size_t offset, unsigned char* buffer, size_t count) const override {
        size_t got = 0;
        while (got < count) {
            const ssize_t n =
                pread(FFile.Get(), buffer + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    }

private:
    FileDescriptor FFile;
};

}  // namespace

Expected<std::shared_ptr<const MappedFontFile>> MapFontFile(const std::string& path,
                                                            size_t maxBytes) {
    Expected<BoundedFile> file = OpenBoundedFile(path, maxBytes);
    if (!file) return file.Failure();
    return std::shared_ptr<const MappedFontFile>(
        std::make_shared<FontFileReader>(std::move(*file)));
}

}  // namespace quillmere
