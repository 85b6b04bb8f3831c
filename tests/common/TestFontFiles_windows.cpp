#include "TestFontFiles.h"

#include <windows.h>

#include "WindowsSystem.h"

namespace quillmere::test {

bool AddProcessFont(const std::filesystem::path& file) {
    // FR_PRIVATE keeps the font to this process; success is a count above zero.
    return AddFontResourceExW(WidePath(file).c_str(), FR_PRIVATE, nullptr) > 0;
}

}  // namespace quillmere::test
