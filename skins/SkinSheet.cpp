#include "SkinSheet.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "Utf8.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Past these bounds no real skin goes; a sheet beyond them is refused rather than searched long.
constexpr std::size_t MaxReferences = 1024;      // "url(" per reading of the sheet
constexpr std::size_t MaxLeadingBlank = 4096;    // blanks and comments after "url("
constexpr std::size_t MaxReferenceBytes = 8192;  // longer than any path a system opens
constexpr int MaxReadings = 4;                   // a sheet in a string in a sheet, and so on

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// One pass of the escape decoding that Qt's style-sheet reader runs over a sheet before reading
// it: a backslash with up to six hex digits (a seventh stays text) becomes that character when
// it fits in 16 bits; every other backslash stays. With `eatBlank`, one blank after the digits
// goes too, as CSS has it.
std::string DecodeEscapes(std::string_view text, bool eatBlank = false) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\\') {
            out += text[i++];
            continue;
        }
        std::size_t digits = 0;
        while (i + 1 + digits < text.size() && digits < 6 && IsHexDigit(text[i + 1 + digits])) {
            ++digits;
        }
        unsigned code = 0;
        for (std::size_t d = 0; d < digits; ++d) {
            const char c = text[i + 1 + d];
            code = code * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : Lower(c) - 'a' + 10);
        }
        if (digits == 0 || code > 0xFFFF) {
            out += text[i++];
            continue;
        }
        // A lone half of a surrogate pair stands for no character.
        AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
        i += 1 + digits;
        if (eatBlank && i < text.size() && IsBlank(text[i])) ++i;
    }
    return out;
}

// `text` from `start` past blanks and comments; npos when that runs past the bound.
std::size_t SkipBlank(std::string_view text, std::size_t start) {
    std::size_t i = start;
    while (i < text.size() && i - start <= MaxLeadingBlank) {
        if (IsBlank(text[i])) {
            ++i;
        } else if (text.substr(i, 2) == "/*") {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i - start <= MaxLeadingBlank ? i : std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string WithoutComments(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t open = text.find("/*");
        out += text.substr(0, open);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos) break;
        text.remove_prefix(close + 2);
    }
    return out;
}

std::string WithoutBackslashes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != '\\') out += c;
    }
    return out;
}

// The forms a reference written as `argument` may take once Qt has read it.
void AddForms(std::string_view argument, std::set<std::string>& found) {
    std::vector<std::string> forms = {std::string(argument), std::string(Trimmed(argument)),
                                      std::string(Trimmed(WithoutComments(argument)))};
    for (std::size_t i = 0, count = forms.size(); i < count; ++i) {
        forms.push_back(WithoutBackslashes(forms[i]));
    }
    for (std::size_t i = 0, count = forms.size(); i < count; ++i) {
        const std::string form = forms[i];  // a copy: adding forms moves them
        // Qt drops the first and the last character when the first is a quote.
        if (!form.empty() && (form.front() == '"' || form.front() == '\'')) {
            forms.push_back(form.size() >= 2 ? form.substr(1, form.size() - 2) : std::string());
            forms.push_back(form.substr(1));
        }
    }
    for (std::size_t i = 0, count = forms.size(); i < count; ++i) {
        const std::string copy = forms[i];
        std::string_view form = copy;
        if (!StartsWithNoCase(form, "file:")) continue;
        form.remove_prefix(5);
        while (form.size() > 1 && form[0] == '/' && form[1] == '/') form.remove_prefix(1);
        forms.emplace_back(form);
    }
    for (std::string& form : forms) {
        if (form.empty() || form.front() == ':' || StartsWithNoCase(form, "qrc:")) continue;
        found.insert(std::move(form));
    }
}

// Adds the references of one reading of the sheet to `found`.
Outcome FindReferences(std::string_view text, std::set<std::string>& found) {
    std::size_t count = 0;
    for (std::size_t at = 0; at + 4 <= text.size(); ++at) {
        if (!StartsWithNoCase(text.substr(at), "url(")) continue;
        if (++count > MaxReferences) return Outcome::Failed("the sheet names too many files");
        const std::size_t start = SkipBlank(text, at + 4);
        if (start == std::string_view::npos)
            return Outcome::Failed("a file name hides behind blanks");
        // Up to the first ")", and up to the ")" that closes the "url(" as Qt reads it.
        std::size_t depth = 0;
        std::size_t end = start;
        bool first = true;
        for (; end < text.size() && end - start <= MaxReferenceBytes; ++end) {
            if (text[end] == '(') ++depth;
            if (text[end] != ')') continue;
            if (first) AddForms(text.substr(start, end - start), found);
            first = false;
            if (depth == 0) break;
            --depth;
        }
        if (end - start <= MaxReferenceBytes) AddForms(text.substr(start, end - start), found);
    }
    return {};
}

bool StartsATag(std::string_view text, std::size_t at) {
    if (text[at] != '<' || at + 1 >= text.size()) return false;
    const char next = Lower(text[at + 1]);
    return (next >= 'a' && next <= 'z') || next == '/' || next == '!' || next == '?';
}

// Whether a tag starts anywhere but in a comment ("/* <author@example.com> */" is fine).
bool CarriesMarkup(std::string_view text) {
    char quote = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quote != 0) {
            if (c == '\\') {
                ++at;
            } else if (c == quote) {
                quote = 0;
            } else if (StartsATag(text, at)) {
                return true;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (text.substr(at, 2) == "/*") {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) break;
            at = end + 1;
        } else if (StartsATag(text, at)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> SheetFileReferences(std::string_view sheet) {
    std::set<std::string> found;
    std::string reading(sheet);
    for (int level = 0; level < MaxReadings; ++level) {
        if (!FindReferences(reading, found).Ok()) break;
        // What is found is wanted however this reading ends.
        (void)FindReferences(DecodeEscapes(reading, true), found);
        std::string next = DecodeEscapes(reading);
        if (next == reading) break;
        reading = std::move(next);
    }
    return {found.begin(), found.end()};
}

Outcome CheckSheetFiles(std::string_view sheet) {
    std::set<std::string> found;
    std::string reading(sheet);
    for (int level = 0;; ++level) {
        if (level == MaxReadings) return Outcome::Failed("escapes nested too deeply");
        // As Qt reads it, and as CSS would.
        for (const std::string& text : {reading, DecodeEscapes(reading, true)}) {
            const Outcome result = FindReferences(text, found);
            if (!result.Ok()) return result;
        }
        if (CarriesMarkup(reading)) return Outcome::Failed("the sheet carries markup");
        std::string next = DecodeEscapes(reading);
        if (next == reading) break;
        reading = std::move(next);
    }
    for (const std::string& reference : found) {
        // Qt opens a relative name relative to the current folder, as the file system does.
        const fs::path path = PathFromUtf8(reference);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) continue;  // Qt cannot open it either
        if (!fs::is_regular_file(status))
            return Outcome::Failed("names something that is no file: " + reference);
        const std::uintmax_t bytes = fs::file_size(path, error);
        if (error) continue;  // gone meanwhile
        if (bytes > SkinNamedFileMaxBytes) {
            return Outcome::Failed("names a file that is too large: " + reference);
        }
    }
    return Outcome::Done();
}

}  // namespace quillmere
