#pragma once

#include <cstdint>
#include <string_view>

#include <QString>

#include "PictureText.h"

namespace quillmere {

// The picture text of `text` as the editor shows it: every line followed by a line break, the
// last included, so that a copy pastes whole lines. A picture whose estimate is over `maxBytes`
// is refused before anything is drawn; a refusal or a failure throws std::runtime_error with the
// message to show.
QString DrawShownText(PictureTextEngine& engine, bool horizontal, std::string_view text,
                      const FontSpec& font, const FillTexts& fill, uint64_t maxBytes);

}  // namespace quillmere
