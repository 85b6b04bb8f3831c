#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <fontconfig/fontconfig.h>

#include "FaceLookup.h"
#include "PictureText.h"

namespace quillmere {

// The program's font aliases, and the test font beside the system's, for targets that draw.
inline void UseGridFont() {
    EnsureFontConfig();
    FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(
                                                     QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"));
}

// Reads a fuzz input front to back: fixed header bytes first, then texts of given lengths, each
// as much as is left when the input ends early.
class FuzzInput final {
public:
    FuzzInput(const uint8_t* data, size_t size, size_t headerBytes)
        : FData(data), FSize(size), FAt(headerBytes) {}

    std::string Take(size_t length) {
        const size_t n = std::min(length, FSize - FAt);
        std::string text(reinterpret_cast<const char*>(FData + FAt), n);
        FAt += n;
        return text;
    }

    // The two fill texts, of the lengths given, one after the other.
    FillTexts TakeFill(size_t solidLength, size_t blankLength) {
        FillTexts fill;
        fill.SolidText = Take(solidLength);
        fill.BlankText = Take(blankLength);
        return fill;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt;
};

}  // namespace quillmere
