/*
 * Registers a font file with fontconfig as an application font of the current configuration.
 */
#include "TestFontFiles.h"

#include <fontconfig/fontconfig.h>

#include "FaceLookup.h"

namespace quillmere::test {

bool AddProcessFont(const std::filesystem::path& file) {
    EnsureFontConfig();
    // True only when fontconfig reports FcTrue.
    return FcConfigAppFontAddFile(FcConfigGetCurrent(),
                                  reinterpret_cast<const FcChar8*>(file.c_str())) == FcTrue;
}

}  // namespace quillmere::test
