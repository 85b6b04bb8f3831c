#include "IniFile_p.h"

#include <limits>
#include <utility>

#include "CodePage.h"

namespace quillmere {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsBlankLine(std::string_view line) {
    for (char c : line) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Bytes of the GB18030 character at `at`; 1 for an ASCII byte and for a byte that starts no
// valid character. Trail bytes can look like ASCII letters or "]", so scans that look for those
// step whole characters.
size_t CharLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (!InRange(lead, 0x81, 0xFE) || at + 1 >= text.size()) return 1;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) return 2;
    if (InRange(second, 0x30, 0x39) && at + 3 < text.size() &&
        InRange(static_cast<unsigned char>(text[at + 2]), 0x81, 0xFE) &&
        InRange(static_cast<unsigned char>(text[at + 3]), 0x30, 0x39)) {
        return 4;
    }
    return 1;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters; never folds a byte inside a double-byte character.
bool SameName(std::string_view inFile, std::string_view wanted) {
    if (inFile.size() != wanted.size()) return false;
    for (size_t at = 0; at < inFile.size();) {
        const size_t length = CharLength(inFile, at);
        if (length == 1) {
            if (FoldAscii(inFile[at]) != FoldAscii(wanted[at])) return false;
        } else if (inFile.substr(at, length) != wanted.substr(at, length)) {
            return false;
        }
        at += length;
    }
    return true;
}

struct ParsedLine {
    enum class Kind { Other, Section, Key };
    Kind Type = Kind::Other;
    std::string_view Name;
    std::string_view Value;
};

ParsedLine ParseLine(std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == ';') return {};
    if (line.front() == '[') {
        size_t close = line.size();
        for (size_t at = 1; at < line.size(); at += CharLength(line, at)) {
            if (line[at] == ']') close = at;
        }
        return {ParsedLine::Kind::Section, TrimBlanks(line.substr(1, close - 1)), {}};
    }
    // "=" is never a byte of a double-byte character, so the first "=" byte is the first "=".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    return {ParsedLine::Kind::Key, TrimBlanks(line.substr(0, equals)), line.substr(equals + 1)};
}

std::string_view RemoveQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string_view LimitBytes(std::string_view value, size_t maxBytes) {
    if (value.size() <= maxBytes) return value;
    size_t end = 0;
    while (end < value.size()) {
        const size_t next = end + CharLength(value, end);
        if (next > maxBytes) break;
        end = next;
    }
    return value.substr(0, end);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // One past the largest magnitude, so that the loop stops long before int64_t overflows.
    constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 2;
    int64_t magnitude = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude >= Limit) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// What a value can hold on its line: each line break and NUL becomes one blank.
std::string OneLine(std::string_view value) {
    std::string line;
    line.reserve(value.size());
    for (size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '\r' || c == '\n' || c == '\0') {
            line += ' ';
            if (c == '\r' && at + 1 < value.size() && value[at + 1] == '\n') ++at;
        } else {
            line += c;
        }
    }
    return line;
}

// Blanks at either end of a value, and a pair of quotes around all of it, would be taken off
// when the value is read; one more pair of double quotes around it keeps them.
std::string KeepEnds(std::string line) {
    const bool blankEnd = !line.empty() && (IsBlank(line.front()) || IsBlank(line.back()));
    if (!blankEnd && RemoveQuotes(line).size() == line.size()) return line;
    return '"' + line + '"';
}

}  // namespace

// The line that starts at `at`: CR LF, LF and CR alone each end a line. At the end of the bytes
// the span is empty and starts there.
IniFile::LineSpan IniFile::NextLine(std::string_view bytes, size_t at) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    size_t next = end;
    if (next < bytes.size()) {
        next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
    }
    return {at, end, next};
}

IniFile::IniFile(std::string bytes) : FBytes(std::move(bytes)) {}

std::string IniFile::Bytes() const {
    size_t size = 0;
    for (LineSpan line = NextLine(FBytes, 0); line.Start < FBytes.size();
         line = NextLine(FBytes, line.Next)) {
        size += line.End - line.Start + 2;
    }
    std::string bytes;
    bytes.reserve(size);
    for (LineSpan line = NextLine(FBytes, 0); line.Start < FBytes.size();
         line = NextLine(FBytes, line.Next)) {
        bytes.append(FBytes, line.Start, line.End - line.Start);
        bytes += "\r\n";
    }
    return bytes;
}

IniFile::KeyPlace IniFile::FindKey(std::string_view sectionBytes, std::string_view keyBytes) const {
    KeyPlace place;
    bool inSection = false;
    bool inFirstPart = false;
    const std::string_view bytes = FBytes;
    for (size_t at = 0; at < bytes.size();) {
        // Empty lines hold nothing: a run of line breaks is passed over at once.
        if (bytes[at] == '\n' || bytes[at] == '\r') {
            ++at;
            continue;
        }
        const LineSpan span = NextLine(bytes, at);
        at = span.Next;
        const std::string_view text = bytes.substr(span.Start, span.End - span.Start);
        const ParsedLine line = ParseLine(text);
        if (line.Type == ParsedLine::Kind::Section) {
            inSection = SameName(line.Name, sectionBytes);
            inFirstPart = inSection && !place.SectionLine;
            if (inFirstPart) {
                place.SectionLine = span;
                place.LastLineOfSection = span;
            }
            continue;
        }
        if (inFirstPart && !IsBlankLine(text)) place.LastLineOfSection = span;
        if (inSection && line.Type == ParsedLine::Kind::Key && SameName(line.Name, keyBytes)) {
            place.KeyLine = span;
            return place;
        }
    }
    return place;
}

std::optional<std::string> IniFile::ReadValueBytes(std::string_view section,
                                                   std::string_view key) const {
    const KeyPlace place = FindKey(Utf8ToCodePage(section), Utf8ToCodePage(key));
    if (!place.KeyLine) return std::nullopt;
    const LineSpan span = *place.KeyLine;
    std::string_view value =
        ParseLine(std::string_view(FBytes).substr(span.Start, span.End - span.Start)).Value;
    value = value.substr(0, value.find('\0'));
    return std::string(LimitBytes(RemoveQuotes(TrimBlanks(value)), MaxValueBytes));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::optional<std::string> bytes = ReadValueBytes(section, key);
    return bytes ? CodePageToUtf8(*bytes) : std::string(defaultValue);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) const {
    const std::optional<std::string> bytes = ReadValueBytes(section, key);
    if (!bytes) return defaultValue;
    return ParseInteger(*bytes).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteValueBytes(std::string_view section, std::string_view key,
                              std::string_view bytes) {
    const std::string sectionBytes = Utf8ToCodePage(section);
    const std::string keyBytes = Utf8ToCodePage(key);
    const KeyPlace place = FindKey(sectionBytes, keyBytes);
    if (place.KeyLine) {
        const LineSpan span = *place.KeyLine;
        const std::string_view line =
            std::string_view(FBytes).substr(span.Start, span.End - span.Start);
        FBytes.replace(span.Start, span.End - span.Start,
                       std::string(ParseLine(line).Name) + "=" + std::string(bytes));
    } else if (place.SectionLine) {
        // A new line after the section's last line; that line may be the file's last, unended.
        const LineSpan last = place.LastLineOfSection;
        const std::string added = keyBytes + "=" + std::string(bytes);
        FBytes.insert(last.Next, last.Next == last.End ? "\n" + added : added + "\n");
    } else {
        // A new section follows the last line directly, with no blank line before it.
        if (!FBytes.empty() && FBytes.back() != '\n' && FBytes.back() != '\r') FBytes += '\n';
        FBytes += "[" + sectionBytes + "]\n" + keyBytes + "=" + std::string(bytes) + "\n";
    }
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    WriteValueBytes(section, key, KeepEnds(Utf8ToCodePage(OneLine(value))));
}

void IniFile::WriteStringBytes(std::string_view section, std::string_view key,
                               std::string_view bytes) {
    WriteValueBytes(section, key, KeepEnds(OneLine(bytes)));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteValueBytes(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteValueBytes(section, key, value ? "1" : "0");
}

}  // namespace quillmere
