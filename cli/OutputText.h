#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The form the tool's text takes where it is written: its encoding, a byte-order mark and its
// line ends. The tool makes UTF-8 with LF; a file or pipe on Windows is read by `type` and
// Notepad, so there it gets CR LF and the code page its readers read in.

namespace quillmere {

enum class TextEncoding { Utf8, Gb18030, Utf16 };

// How the text goes out.
struct OutputText {
    TextEncoding Encoding = TextEncoding::Utf8;
    unsigned CodePage = 0;  // a Windows code page the text is written in instead, where not 0
    bool Mark = false;      // a byte-order mark first
    bool CrLf = false;      // lines end with CR LF

    bool operator==(const OutputText&) const = default;
};

// Where the text goes and what it holds.
struct OutputPlace {
    bool Console = false;  // a console or terminal, standard output not redirected
    bool Html = false;     // an HTML page, which names its character set itself
    // Every character the text may hold beyond line breaks and blanks (the fill texts, the font
    // names of a list), as UTF-8.
    std::string Characters;
};

// The form for `place`: the encoding `chosen` with --encoding, else the system's own. On Linux
// that is UTF-8 with LF. On Windows a console shows the characters themselves, whatever is
// chosen; a file or pipe has CR LF, and is written in the console's code page, else the ANSI
// code page, where that holds every character (code page 936 as GB18030), else in UTF-8 with its
// mark. An HTML page is UTF-8, which it declares. UTF-16 is little-endian with its mark.
OutputText OutputTextFor(std::optional<TextEncoding> chosen, const OutputPlace& place);

// The most bytes of the tool's UTF-8 whose form may still fit in `bound` bytes: an encoding
// can write a character in fewer bytes than UTF-8 (a Chinese one in two, "€" in one), so a
// picture is refused before it is drawn only where its form surely is larger than the bound.
uint64_t Utf8BytesWithin(const OutputText& form, uint64_t bound);

// The charset an HTML page in that form declares.
std::string HtmlCharset(const OutputText& form);

// The tool's UTF-8 text turned into a form, slice by slice as it is written: a character cut
// between two slices is held back until it is whole, and the mark goes before the first byte.
class TextEncoder final {
public:
    explicit TextEncoder(const OutputText& form) : FForm(form) {}

    // Whether every text goes out as it is (UTF-8 with LF), so that it need not pass through.
    bool Unchanged() const { return FForm == OutputText{}; }

    std::string Encode(std::string_view utf8);
    // What is held back, as the text ends.
    std::string Finish();

private:
    std::string Convert(std::string_view whole);

    OutputText FForm;
    std::string FHeld;
    bool FStarted = false;
};

}  // namespace quillmere
