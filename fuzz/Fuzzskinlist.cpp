// Any bytes as a skin list: every address found is a trimmed line holding "http://", and every
// local name the download run accepts names a file directly inside the skins folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "SkinList.h"

namespace {

bool IsTrimmed(std::string_view line) {
    return !line.empty() && static_cast<unsigned char>(line.front()) > 32 &&
           static_cast<unsigned char>(line.back()) > 32;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = "/srv/quillmere/Skins";
    for (const std::string& address : quillmere::SkinAddresses(list)) {
        if (!IsTrimmed(address) || address.find("http://") == std::string::npos ||
            address.find_first_of("\r\n") != std::string::npos) {
            std::abort();
        }
        const std::string name = quillmere::SkinFileName(address);
        if (name.find('/') != std::string::npos) std::abort();
        if (!quillmere::IsPlainFileName(name)) continue;
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\:") != std::string::npos) {
            std::abort();
        }
        for (unsigned char c : name) {
            if (c < 32 || c == 127) std::abort();
        }
        const std::filesystem::path target = folder / name;
        if (target.parent_path() != folder || target.filename() != name) std::abort();
    }
    return 0;
}
