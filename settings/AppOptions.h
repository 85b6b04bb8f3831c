#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// The user's settings, copied whole. Texts are UTF-8. A default-constructed record is what a
// first run starts with: the values the settings file gives when it has none of its keys.
struct TAppOptions {
    bool OpenLast = false;
    std::string LastDoc{};
    std::string SkinName{};  // path of the skin file to apply at start
    std::string FontName = "宋体";
    int32_t FontHeight = 18;  // points
    bool Horizontal = true;   // characters side by side rather than stacked
    // A first run draws something visible: "#" for ink, one blank around it (empty fill texts
    // would give a picture of nothing).
    std::string SolidText = "#";
    std::string BlankText = " ";

    bool operator==(const TAppOptions&) const = default;
};

// The stored form of a fill text: "a" + text + "b", so that blanks at its ends survive the
// trimming of values when the file is read.
inline std::string WrapFillText(std::string_view text) { return "a" + std::string(text) + "b"; }

// The fill text of a stored value: `stored` without its first and last byte, whatever they
// are; the empty text when `stored` is shorter than 3 bytes. The settings file applies it to
// the file's bytes before they are decoded, so a hand-written value loses one byte (not one
// character) at each end.
std::string UnwrapFillText(std::string_view stored);

}  // namespace quillmere
