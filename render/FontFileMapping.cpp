#include "FontFileMapping_p.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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
    explicit FontFileReader(int descriptor) : FFile(descriptor) {}

    int Descriptor() const { return FFile.Get(); }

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

std::shared_ptr<const MappedFontFile> MapFontFile(const std::string& path, size_t maxBytes,
                                                  std::string& failure) {
    auto file = std::make_shared<FontFileReader>(
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file->Descriptor() < 0 || fstat(file->Descriptor(), &info) != 0) {
        failure = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = "not a regular file";
        return nullptr;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        failure = "larger than " + std::to_string(maxBytes) + " bytes";
        return nullptr;
    }
    file->Size = static_cast<size_t>(info.st_size);
    return file;
}

}  // namespace quillmere
