// Any UTF-8 text and fill texts of up to 8 bytes, laid out with or without a width, aligned, in
// every format and colouring: without a width the text is ComposeText's lines; the HTML, less
// its own tags, is the text escaped, and holds only valid UTF-8 and no other markup; the ansi
// text, less its own escapes, is the text.
//
// Input: byte 0 the width (0: none), byte 1 the arrangement, trim, alignment and colouring,
// bytes 2 and 3 the lengths of the two fill texts, then the fill texts, then the text.

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "InkColours.h"
#include "PictureLayout.h"
#include "PictureText.h"
#include "PictureWriter.h"
#include "Utf8.h"

namespace {

constexpr size_t MaxTextBytes = 24;
const quillmere::FontSpec Grid{"Quillmere Grid", 10, 72};

std::string Written(const quillmere::PictureWriter& writer, const quillmere::Picture& picture) {
    std::string out = writer.Begin();
    writer.Write(picture, [&](std::string_view part) { out += part; });
    return out + writer.End();
}

std::string Unescaped(std::string html) {
    for (const auto& [entity, character] :
         {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}}) {
        for (size_t at = html.find(entity); at != std::string::npos;
             at = html.find(entity, at + 1)) {
            html.replace(at, std::string_view(entity).size(), character);
        }
    }
    return html;
}

bool ValidUtf8(const std::string& text) {
    std::string again;
    for (const char32_t character : quillmere::DecodeUtf8(text)) {
        quillmere::AppendUtf8(again, character);
    }
    return again == text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quillmere::UseGridFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static quillmere::PictureTextEngine engine;
    quillmere::LayoutOptions options;
    options.Width = data[0] % 64;
    options.Horizontal = (data[1] & 1) != 0;
    options.Trim = (data[1] & 2) != 0;
    options.Alignment = static_cast<quillmere::Align>((data[1] >> 2) % 3);
    const bool gradient = (data[1] & 16) != 0;
    const size_t solidLength = data[2] % 9, blankLength = data[3] % 9;
    quillmere::FuzzInput input(data, size, 4);
    const quillmere::FillTexts fill = input.TakeFill(solidLength, blankLength);
    const std::string text = input.Take(MaxTextBytes);

    const quillmere::InkColours colours(gradient
                                            ? std::vector<quillmere::Rgb>{{255, 0, 0}, {0, 0, 255}}
                                            : std::vector<quillmere::Rgb>{{0, 128, 0}});
    quillmere::PictureLayout layout(engine, Grid, fill, options);
    const quillmere::Picture picture = layout.Compose(text);
    const std::string plain = Written(
        quillmere::PictureWriter(quillmere::OutputFormat::Text, colours, false, ""), picture);
    if (options.Width == 0 || !options.Horizontal) {
        const quillmere::TextLines lines =
            engine.ComposeText(options.Horizontal, text, Grid, fill, options.Trim);
        if (plain != (lines.Empty() ? std::string() : std::string(lines.Text()) + "\n")) {
            std::abort();
        }
    }

    const std::string html = Written(
        quillmere::PictureWriter(quillmere::OutputFormat::Html, colours, true, ""), picture);
    static const std::regex ownTags(
        R"(^<pre class="quillmere" style="[^"<>]*">\n|</?span[^>]*>|</pre>\n$)");
    const std::string content = std::regex_replace(html, ownTags, "");
    if (content.find_first_of("<>") != std::string::npos || !ValidUtf8(html)) std::abort();
    // Where nothing had to be replaced, the picture comes back from the HTML unchanged.
    if (html.find("\xEF\xBF\xBD") == std::string::npos && Unescaped(content) != plain) {
        std::abort();
    }

    const std::string ansi = Written(
        quillmere::PictureWriter(quillmere::OutputFormat::Ansi, colours, false, ""), picture);
    if (fill.SolidText.find('\x1b') == std::string::npos &&
        fill.BlankText.find('\x1b') == std::string::npos) {
        static const std::regex escapes("\x1b\\[(38;2;[0-9]+;[0-9]+;[0-9]+|0)m");
        if (std::regex_replace(ansi, escapes, "") != plain) std::abort();
    }
    return 0;
}
