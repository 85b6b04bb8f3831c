#include "FontFileMapping_p.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "FileBytes.h"

namespace quillmere {
namespace {

class MemoryMapping final : public MappedFontFile {
public:
    ~MemoryMapping() override {
        if (Data != nullptr) munmap(const_cast<unsigned char*>(Data), Size);
    }
};

}  // namespace

std::shared_ptr<const MappedFontFile> MapFontFile(const std::string& path, size_t maxBytes,
                                                  std::string& failure) {
    const FileDescriptor descriptor(
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (descriptor.Get() < 0 || fstat(descriptor.Get(), &info) != 0) {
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
    auto file = std::make_shared<MemoryMapping>();
    file->Size = static_cast<size_t>(info.st_size);
    if (file->Size > 0) {
        void* data = mmap(nullptr, file->Size, PROT_READ, MAP_PRIVATE, descriptor.Get(), 0);
        if (data == MAP_FAILED) {
            failure = std::strerror(errno);
            return nullptr;
        }
        file->Data = static_cast<const unsigned char*>(data);
    }
    return file;
}

}  // namespace quillmere
