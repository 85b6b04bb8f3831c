#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <QString>

#include "PictureLines.h"
#include "PictureText.h"

namespace quillmere {

// What the editor shows of a picture is its picture text with every line followed by a line
// break, the last included, so that a copy pastes whole lines.

// The estimate of a picture's shown text in bytes, which bounds its length in UTF-16 units too.
// A picture over `maxBytes` is refused before anything is drawn: std::runtime_error with the
// message to show.
uint64_t ShownBytes(PictureTextEngine& engine, bool horizontal, std::string_view text,
                    const FontSpec& font, const FillTexts& fill, uint64_t maxBytes);

// The shown text of a picture whose estimate is `bytes`, as UTF-8; none when `stop` was set on
// the way. A picture larger than its estimate throws std::runtime_error with the message to show.
std::optional<std::string> WriteShownText(PictureTextEngine& engine, bool horizontal,
                                          std::string_view text, const FontSpec& font,
                                          const FillTexts& fill, uint64_t bytes,
                                          std::stop_token stop);

// The same text as the editor's lines, measured with `measure` (which must hold for the fill
// texts' characters); runs on any thread. None when `stop` was set on the way.
std::unique_ptr<PictureLines> MakePictureLines(PictureTextEngine& engine, bool horizontal,
                                               std::string_view text, const FontSpec& font,
                                               const FillTexts& fill, uint64_t bytes,
                                               const LineMeasure& measure, std::stop_token stop);

// The characters that a picture drawn with `fill` is made of, besides its line breaks.
std::u32string FillCharacters(const FillTexts& fill);

// The shown text of the picture of the first characters of `text`: as few as make `enough`
// true of it, or as make it `maxBytes` long, at most all of them. Without trimming, the lines
// of a picture of the first characters start the lines of the whole picture side by side, and
// are its first lines stacked; so this is what a view at the picture's top left shows of the
// whole.
struct ShownStart {
    QString Text;
    bool Whole = false;  // drawn from all the characters: the whole picture
};
ShownStart DrawShownStart(PictureTextEngine& engine, bool horizontal, std::string_view text,
                          const FontSpec& font, const FillTexts& fill, uint64_t maxBytes,
                          const std::function<bool(const QString&)>& enough);

}  // namespace quillmere
