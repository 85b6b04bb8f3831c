// Any bytes as a settings file: loading never fails, and the record written back into that
// same file (its other lines kept) reads back as the same record.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SettingsFile.h"

namespace {

std::filesystem::path ScratchFile() {
    static const std::filesystem::path path =
        std::filesystem::path(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") /
        ("quillmere-fuzz-settings-" + std::to_string(getpid()) + ".ini");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = ScratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const quillmere::TAppOptions loaded = quillmere::LoadOptions(path);
    if (!quillmere::SaveOptions(path, loaded).Ok) std::abort();
    const quillmere::TAppOptions reloaded = quillmere::LoadOptions(path);
    if (!(reloaded == loaded)) std::abort();
    // Saved once more, the file does not change: nothing drifts from save to save.
    std::ifstream first(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(first)), {});
    first.close();
    if (!quillmere::SaveOptions(path, reloaded).Ok) std::abort();
    std::ifstream second(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(second)), {});
    if (after != before) std::abort();
    return 0;
}
