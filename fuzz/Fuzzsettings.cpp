// Any bytes as a settings file: loading never fails, and saving fails only for a UTF-16 file
// that could not be given back as it was read (a lone surrogate, a last odd byte), which it
// leaves byte for byte. A record whose texts fit the file's 2047-byte values reads back as it was
// written into that same file (its other lines kept); saving the same record again leaves the
// file as it is.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppOptions.h"
#include "CodePage.h"
#include "SettingsFile.h"

namespace {

std::filesystem::path ScratchFile() {
    static const std::filesystem::path path =
        std::filesystem::path(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") /
        ("quillmere-fuzz-settings-" + std::to_string(getpid()) + ".ini");
    return path;
}

// Whether every text of the record fits a value as written: with its wrapping or quotes, at
// most 2047 bytes of the file's code page. Longer texts are cut when read, as the format says.
bool Fits(const quillmere::TAppOptions& options) {
    for (const std::string* text : {&options.LastDoc, &options.SkinName, &options.FontName,
                                    &options.SolidText, &options.BlankText}) {
        if (quillmere::Utf8ToCodePage(*text).size() + 2 > 2047) return false;
    }
    return true;
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = ScratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const quillmere::TAppOptions loaded = quillmere::LoadOptions(path);
    if (const quillmere::Outcome saved = quillmere::SaveOptions(path, loaded); !saved.Ok()) {
        const std::string input(reinterpret_cast<const char*>(data), size);
        const bool utf16 = input.starts_with("\xFF\xFE");
        if (!utf16 || saved.Error != EILSEQ || Contents(path) != input) std::abort();
        return 0;
    }
    const quillmere::TAppOptions reloaded = quillmere::LoadOptions(path);
    if (Fits(loaded) && !(reloaded == loaded)) std::abort();
    if (!Fits(reloaded)) return 0;
    // Saved once more, the file does not change: nothing drifts from save to save.
    const std::string before = Contents(path);
    if (!quillmere::SaveOptions(path, reloaded).Ok()) std::abort();
    if (Contents(path) != before || !(quillmere::LoadOptions(path) == reloaded)) std::abort();
    return 0;
}
