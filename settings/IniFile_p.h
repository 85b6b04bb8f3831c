#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// An INI file held in memory as its lines of code page bytes (GB18030), read and changed with
// the rules of the Windows profile functions the settings file was first written with:
//
// - CR LF, LF and CR alone each end a line; Bytes() ends every line with CR LF.
// - A line whose first non-blank character is "[" starts a section; its name runs to the last
//   "]" of the line (or to the line's end) and is trimmed of blanks. A line whose first
//   non-blank character is ";" is a comment. Any other line with "=" holds a key (the blank-
//   trimmed text before the first "=") and its value (the text after it); lines without "="
//   and lines before the first section hold nothing.
// - Sections and keys are found without regard to the case of ASCII letters. A section that
//   occurs twice is one section: the first line of the key in any of its parts counts.
//
// Blanks are spaces, tabs, vertical tabs and form feeds. Section, key and text arguments and
// results are UTF-8; nothing here throws on bad content, whatever bytes the file holds.
class IniFile final {
public:
    // A value is read as at most this many bytes.
    static constexpr size_t MaxValueBytes = 2047;

    IniFile() = default;
    explicit IniFile(std::string bytes);

    std::string Bytes() const;

    // The value's code page bytes: the text after "=" up to any NUL byte, trimmed of blanks at
    // both ends, without one pair of enclosing double or single quotes, cut to MaxValueBytes
    // without splitting a character. Nothing when the section or the key is missing.
    std::optional<std::string> ReadValueBytes(std::string_view section, std::string_view key) const;

    // The value decoded (bytes that are not GB18030 become U+FFFD), or `defaultValue` when the
    // key is missing. A key with an empty value gives the empty text.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // A signed 32-bit number: an optional sign and decimal digits, or hexadecimal digits after
    // "$", "x", "X", "0x" or "0X". `defaultValue` for a missing key, an empty value, any other
    // character or a number outside the 32-bit range.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // Read as an integer with the default 1 or 0: 0 is false, any other number true; words
    // such as "true" give the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Sets the key's line to key=value. The first line of a present key is replaced where it
    // stands and keeps the key's spelling; a missing key is added after the last non-blank line
    // of the section's first part; a missing section is added at the end, right after the last
    // line, as the Windows profile functions add it. Each line break (CR LF, LF or CR) and NUL
    // in `value` is written as one blank, so a value never adds a line.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // As WriteString, but `bytes` are code page bytes written as they are, whether or not they
    // are valid GB18030: a value read with ReadValueBytes is written back byte for byte.
    void WriteStringBytes(std::string_view section, std::string_view key, std::string_view bytes);

    // Written in decimal, with "-" when negative.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    // Where lines are: byte offsets into FBytes.
    struct LineSpan {
        size_t Start = 0;
        size_t End = 0;   // where the line's text ends
        size_t Next = 0;  // where the next line starts, after the line break if there is one
    };
    struct KeyPlace {
        std::optional<LineSpan> KeyLine;
        std::optional<LineSpan> SectionLine;
        LineSpan LastLineOfSection;
    };

    static LineSpan NextLine(std::string_view bytes, size_t at);
    KeyPlace FindKey(std::string_view sectionBytes, std::string_view keyBytes) const;
    void WriteValueBytes(std::string_view section, std::string_view key, std::string_view bytes);

    // The file's bytes with their line breaks as they came: one buffer, however many lines it
    // holds, so a file of empty lines costs no more than its size.
    std::string FBytes;
};

}  // namespace quillmere
