/*
 * Writes a laid-out Picture as plain text, as text with ANSI colour escapes, or as HTML. Write
 * walks the picture line by line and asks for ink ranges only when colours are set. Uncoloured
 * plain-text and ANSI lines go to the sink unchanged; HTML lines are escaped, and lines with ink
 * and colours pass through WriteColouredLine, which splits the line into runs of one colour and
 * wraps each run in a span or an escape. Begin and End add the page or the pre element around the
 * Write calls. EscapeHtml serves both the page title and every HTML line.
 */
#include "PictureWriter.h"

#include <algorithm>
#include <charconv>

#include <unistr.h>

#include "Columns.h"

namespace quillmere {

namespace {

// Monospace faces whose CJK characters are exactly two Latin ones wide, so the columns of the
// picture line up in a browser as in a terminal.
constexpr const char* PreStyle =
    "font-family: 'Sarasa Mono SC', 'Noto Sans Mono CJK SC', 'Source Han Mono SC', "
    "'WenQuanYi Zen Hei Mono', NSimSun, 'MS Gothic', monospace; line-height: 1.2; "
    "font-variant-ligatures: none";

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Tab and LF pass, while other C0 and C1 controls and the noncharacters are refused, including
// every code point whose low 16 bits are FFFE or FFFF: 0x1FFFF fails because 0x1FFFF & 0xFFFE is
// 0xFFFE.
bool AllowedInHtmlText(ucs4_t character) {
    if (character == '\t' || character == '\n') return true;
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return false;
    if (character >= 0xFDD0 && character <= 0xFDEF) return false;
    return (character & 0xFFFE) != 0xFFFE;
}

// A stretch of a line, in one colour or in none.
struct Run {
    // Begin and End are byte offsets into the line's text.
    size_t Begin = 0;
    size_t End = 0;
    std::optional<Rgb> Colour;
};

// An empty stretch also counts as spaces only, so an empty gap between two runs of one colour is
// merged too.
bool OnlySpaces(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Two lowercase hex digits per channel: R 255, G 128, B 0 gives #ff8000.
void AppendHtmlColour(std::string& out, const Rgb& colour) {
    constexpr std::string_view Digits = "0123456789abcdef";
    out += "<span style=\"color:#";
    for (const uint8_t part : {colour.R, colour.G, colour.B}) {
        out += Digits[part >> 4];
        out += Digits[part & 15];
    }
    out += "\">";
}

// Each channel follows as a decimal after a semicolon, so that colour becomes 38;2;255;128;0
// ending in m; three digits fit in the four-byte buffer.
void AppendAnsiColour(std::string& out, const Rgb& colour) {
    out += "\x1b[38;2";
    for (const uint8_t part : {colour.R, colour.G, colour.B}) {
        char digits[4];
        out += ';';
        out.append(digits, std::to_chars(digits, digits + sizeof digits, part).ptr);
    }
    out += 'm';
}

constexpr std::string_view AnsiReset = "\x1b[0m";

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        if (const auto byte = static_cast<unsigned char>(text[i]);
            byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>') {
            out += text[i++];  // printable ASCII, the common case
            continue;
        }
        ucs4_t character = 0;
        // A character outside the fast path is decoded whole, so that all of its bytes are copied
        // or replaced together.
        const int length = u8_mbtouc(&character, bytes + i, text.size() - i);
        const std::string_view source = text.substr(i, static_cast<size_t>(length));
        i += static_cast<size_t>(length);
        if (character == '&') {
            out += "&amp;";
        } else if (character == '<') {
            out += "&lt;";
        } else if (character == '>') {
            out += "&gt;";
        } else if (!AllowedInHtmlText(character) || character == 0xFFFD) {
            out += Replacement;  // a byte that starts no character reads as U+FFFD
        } else {
            out += source;
        }
    }
    return out;
}

PictureWriter::PictureWriter(OutputFormat format, std::optional<InkColours> colours, bool fragment,
                             std::string title, std::string charset)
    : FFormat(format),
      FColours(std::move(colours)),
      FFragment(fragment),
      FTitle(std::move(title)),
      FCharset(std::move(charset)) {
    // Plain text never carries colour, so wherever FColours is set below, the format is Html or
    // Ansi.
    if (FFormat == OutputFormat::Text) FColours.reset();
}

std::string PictureWriter::Begin() const {
    if (FFormat != OutputFormat::Html) return {};
    // The line break after <pre> is dropped by every HTML parser; the picture's first line,
    // even an empty one, comes after it.
    const std::string pre = std::string("<pre class=\"quillmere\" style=\"") + PreStyle + "\">\n";
    // A fragment has no document around it, so the title and charset are not used.
    if (FFragment) return pre;
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"" + FCharset +
           "\">\n<meta name=\"generator\" content=\"quillmere-cli\">\n<title>" +
           EscapeHtml(FTitle) + "</title>\n</head>\n<body>\n" + pre;
}

std::string PictureWriter::End() const {
    if (FFormat != OutputFormat::Html) return {};
    return FFragment ? "</pre>\n" : "</pre>\n</body>\n</html>\n";
}

void PictureWriter::Write(const Picture& picture, const TextSink& write) const {
    std::string buffer;
    picture.ForEachLine(
        [&](const PictureLine& line) {
            // Plain-text and ANSI lines without coloured ink go to the sink as the text and then
            // the break, in two calls; an HTML line is always rebuilt in the buffer.
            if (FFormat != OutputFormat::Html && (!FColours || line.Ink.empty())) {
                write(line.Text);
                write("\n");
                return;
            }
            buffer.clear();
            // Ink ranges are found only when colours were passed to ForEachLine, so an uncoloured
            // HTML line is escaped whole.
            if (FColours && !line.Ink.empty()) {
                WriteColouredLine(buffer, line, picture.Width());
            } else {
                buffer = EscapeHtml(line.Text);
            }
            buffer += '\n';
            write(buffer);
        },
        FColours.has_value());
}

void PictureWriter::WriteColouredLine(std::string& out, const PictureLine& line,
                                      size_t pictureWidth) const {
    const std::string_view text = line.Text;
    // Each character of the ink takes the colour at its column; neighbours of one colour, and
    // blanks between two runs of one colour, join into one run.
    std::vector<Run> runs;
    // There are three cases. The same colour as the last run extends that run. A colour equal to
    // the one two runs back, with only spaces in the uncoloured run between them, absorbs that
    // gap. Anything else starts a new run. So red [0,4), spaces [4,6) and red [6,8) become red
    // [0,8).
    auto add = [&](size_t begin, size_t end, std::optional<Rgb> colour) {
        if (!runs.empty() && runs.back().Colour == colour) {
            runs.back().End = end;
        } else if (colour && runs.size() >= 2 && !runs.back().Colour &&
                   runs[runs.size() - 2].Colour == colour &&
                   OnlySpaces(
                       text.substr(runs.back().Begin, runs.back().End - runs.back().Begin))) {
            runs.pop_back();
            runs.back().End = end;
        } else {
            runs.push_back({begin, end, colour});
        }
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t column = 0;
    size_t position = 0;
    auto ink = line.Ink.begin();
    // The line is walked in stretches bounded by ink ranges: ranges ending at or before the
    // position are skipped, and a stretch runs to the current range's end inside ink, else to that
    // range's start or the line's end.
    while (position < text.size()) {
        while (ink != line.Ink.end() && ink->second <= position) ++ink;
        const bool inInk = ink != line.Ink.end() && ink->first <= position;
        const size_t stop = inInk ? ink->second : ink != line.Ink.end() ? ink->first : text.size();
        // Outside ink, or with a single colour, a whole stretch is one run coloured At(0); the
        // column is tracked only for gradients, by the stretch's display width.
        if (!inInk || !FColours->IsGradient()) {
            add(position, stop, inInk ? std::optional(FColours->At(0)) : std::nullopt);
            if (FColours->IsGradient())
                column += DisplayWidth(text.substr(position, stop - position));
            position = stop;
            continue;
        }
        // Within gradient ink each character takes the colour at the middle of its columns across
        // the picture: in a 41-column picture, a two-column character at column 10 has middle 10.5
        // and place 10.5 / 40 ≈ 0.26. A picture one column wide or narrower uses 0.
        while (position < stop) {
            ucs4_t character = 0;
            const auto length =
                static_cast<size_t>(u8_mbtouc(&character, bytes + position, stop - position));
            const int width = CharacterWidth(character);
            const double middle = static_cast<double>(column) + (std::max(width, 1) - 1) / 2.0;
            const double place =
                pictureWidth > 1 ? middle / static_cast<double>(pictureWidth - 1) : 0.0;
            add(position, position + length, FColours->At(place));
            column += static_cast<size_t>(width);
            position += length;
        }
    }
    // HTML escapes each part and gives every coloured run its own span; ANSI writes the bytes
    // unchanged, and a coloured run's escape directly replaces the colour before it.
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        const std::string_view part = text.substr(run.Begin, run.End - run.Begin);
        if (FFormat == OutputFormat::Html) {
            if (run.Colour) AppendHtmlColour(out, *run.Colour);
            out += EscapeHtml(part);
            if (run.Colour) out += "</span>";
        } else {
            // A colour lasts until the next run's colour or the reset before uncoloured text
            // and at the line's end, so that every line stands on its own.
            if (run.Colour) AppendAnsiColour(out, *run.Colour);
            out += part;
            if (run.Colour && (r + 1 == runs.size() || !runs[r + 1].Colour)) out += AnsiReset;
        }
    }
}

}  // namespace quillmere
