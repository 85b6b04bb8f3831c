/*
 * Chooses the form the tool's UTF-8 output takes where it is written, and converts the text into
 * it slice by slice. OutputTextFor makes the choice from the reader's code page and the place:
 * untouched UTF-8, a Windows code page, GB18030 or UTF-16, with CR LF and a mark where they apply.
 * Utf8BytesWithin and HtmlCharset derive an output bound and a page charset from that form. A
 * TextEncoder keeps the form, carries a partly received character from one Encode call to the
 * next, and releases what is left in Finish.
 */
#include "OutputText.h"

#include "CodePage.h"
#include "Console.h"
#include "Utf8.h"

namespace quillmere {
namespace {

constexpr unsigned Utf8CodePage = 65001;
constexpr unsigned Gbk = 936;
constexpr unsigned Gb18030 = 54936;

// Whether GB18030 gives every character back as it was (a system whose converter has only
// code page 936 writes "?" for the characters GBK lacks).
bool Gb18030Holds(std::string_view utf8) { return CodePageToUtf8(Utf8ToCodePage(utf8)) == utf8; }

// Puts a CR before every LF without looking at the byte before it; the reserve allows one break
// per sixteen bytes before the string has to grow.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

OutputText OutputTextFor(std::optional<TextEncoding> chosen, const OutputPlace& place) {
    const std::optional<unsigned> codePage = ReadersCodePage();
    OutputText form;
    // A console with a code page gets the default form, UTF-8 with LF, whatever encoding was
    // chosen.
    if (codePage && place.Console) return form;
    form.CrLf = codePage.has_value();
    // The code-page search is skipped for an explicit choice, for a system without a code page,
    // and for an HTML page that declares its charset; here only UTF-16 takes a mark, so a chosen
    // UTF-8 goes out without one.
    if (chosen || !codePage || place.Html) {
        form.Encoding = chosen.value_or(TextEncoding::Utf8);
        form.Mark = form.Encoding == TextEncoding::Utf16;
        return form;
    }
    if (*codePage == Utf8CodePage) return form;
    // Code pages 936 and 54936 both go out as GB18030, but only if a round trip gives back every
    // character.
    if (*codePage == Gbk || *codePage == Gb18030) {
        if (Gb18030Holds(place.Characters)) {
            form.Encoding = TextEncoding::Gb18030;
            return form;
        }
    } else if (InCodePage(*codePage, place.Characters)) {
        form.CodePage = *codePage;
        return form;
    }
    // Fallback: the encoding stays Utf8, CR LF is kept, and a mark is added.
    form.Mark = true;
    return form;
}

uint64_t Utf8BytesWithin(const OutputText& form, uint64_t bound) {
    // A code page writes a character of up to three UTF-8 bytes in one byte at the least;
    // GB18030 and UTF-16 one of three in two. Line ends and marks only add.
    const auto times = [bound](uint64_t numerator, uint64_t denominator) {
        // The product saturates: a bound of 1000 gives 3000 for a code page and 1500 for GB18030
        // or UTF-16, and a bound above UINT64_MAX / 3 gives UINT64_MAX.
        return bound > UINT64_MAX / numerator ? UINT64_MAX : bound * numerator / denominator;
    };
    if (form.CodePage != 0) return times(3, 1);
    return form.Encoding == TextEncoding::Utf8 ? bound : times(3, 2);
}

std::string HtmlCharset(const OutputText& form) {
    if (form.CodePage != 0) return "windows-" + std::to_string(form.CodePage);
    switch (form.Encoding) {
        case TextEncoding::Gb18030:
            return "gb18030";
        case TextEncoding::Utf16:
            return "utf-16";
        case TextEncoding::Utf8:
            break;
    }
    return "utf-8";
}

// If FHeld ends in the first two bytes of a three-byte character, everything before them is
// converted and those two bytes wait for the next slice.
std::string TextEncoder::Encode(std::string_view utf8) {
    FHeld.append(utf8);
    const size_t whole = FHeld.size() - UnfinishedUtf8Tail(FHeld);
    std::string out = Convert(std::string_view(FHeld).substr(0, whole));
    FHeld.erase(0, whole);
    return out;
}

std::string TextEncoder::Finish() {
    // The remainder is converted as it is, even an incomplete character.
    std::string out = Convert(FHeld);
    FHeld.clear();
    return out;
}

std::string TextEncoder::Convert(std::string_view whole) {
    // Empty input leaves FStarted unset, so the mark waits for the first bytes that actually go
    // out.
    if (whole.empty()) return {};
    const std::string lines = FForm.CrLf ? WithCrLf(whole) : std::string(whole);
    std::string out;
    if (!FStarted && FForm.Mark) {
        out = FForm.Encoding == TextEncoding::Utf16 ? std::string("\xFF\xFE") : "\xEF\xBB\xBF";
    }
    FStarted = true;
    // If the code page cannot hold the text, the UTF-8 goes out unchanged.
    if (FForm.CodePage != 0) return out + InCodePage(FForm.CodePage, lines).value_or(lines);
    switch (FForm.Encoding) {
        case TextEncoding::Gb18030:
            return out + Utf8ToCodePage(lines);
        case TextEncoding::Utf16:
            return out + Utf16LeFromUtf8(lines);
        case TextEncoding::Utf8:
            break;
    }
    return out + lines;
}

}  // namespace quillmere
