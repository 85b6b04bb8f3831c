#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "InkColours.h"
#include "PictureLayout.h"

namespace quillmere {

enum class OutputFormat { Text, Html, Ansi };

// Writes pictures as plain text, as text with terminal colour escapes (24-bit colour), or as
// HTML: a whole HTML5 document, or only its <pre> element, whose text is the plain text's. Only
// the ink takes colour; a run of one colour, with any spaces that part it, is one span or one
// escape.
class PictureWriter final {
public:
    // The title names an HTML document; the fragment is the <pre> element alone.
    // A page names `charset`, the character set it is written in.
    PictureWriter(OutputFormat format, std::optional<InkColours> colours, bool fragment,
                  std::string title, std::string charset = "utf-8");

    // What comes before the first picture and after the last.
    std::string Begin() const;
    std::string End() const;

    using TextSink = std::function<void(std::string_view)>;

    // One picture, every line followed by a line break, given to the sink a line at a time.
    void Write(const Picture& picture, const TextSink& write) const;

private:
    void WriteColouredLine(std::string& out, const PictureLine& line, size_t pictureWidth) const;

    OutputFormat FFormat;
    std::optional<InkColours> FColours;
    bool FFragment;
    std::string FTitle;
    std::string FCharset;
};

// Text as HTML text: & < > escaped; what HTML does not allow in text (control characters other
// than tab and line feed, noncharacters, bytes that start no UTF-8 character) becomes U+FFFD.
std::string EscapeHtml(std::string_view text);

}  // namespace quillmere
