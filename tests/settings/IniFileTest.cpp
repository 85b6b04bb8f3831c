/*
 * Tests the in-memory INI reader and writer. An IniFile is built from raw file bytes.
 * ReadValueBytes, ReadString, ReadInteger and ReadBool look up a key by section and key name, and
 * WriteString, WriteStringBytes, WriteInteger and WriteBool edit those bytes, which Bytes() hands
 * back. Most tests are tables of input and expected result, so a new rule is added as one more
 * row. The round-trip tests build a fresh IniFile from what was written and read it back, which
 * ties the quoting on write to the trimming on read.
 */
#include "IniFile_p.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CodePage.h"

namespace quillmere {
namespace {

using namespace std::string_literals;

// Each row is a whole file, and nullopt means the key is not found. The rows fix these rules.
// Section and key names match without regard to case and ignore surrounding blanks, and anything
// after the closing bracket is ignored. Every section of the matching name is searched, and the
// first Key found wins. The value is trimmed of blanks and tabs, and one matching pair of outer
// quotes is removed, while an unpaired quote stays. A NUL byte ends the value. Lines before any
// header belong to no section.
TEST(IniFile, FindsValuesByTheReadingRules) {
    struct Case {
        std::string File;
        std::optional<std::string> Value;  // of key "Key" in section "Main"
    };
    const Case cases[] = {
        {"[Main]\r\nKey=v\r\n", "v"},
        {"[MAIN]\nkEY=v", "v"},
        {"[Main]\rKey=v\r", "v"},
        {"  [ Main ]  \r\n  Key  =v", "v"},
        {"[Main] after the bracket\nKey=v", "v"},
        {"[Main]\nKey=  v  w \t", "v  w"},
        {"[Main]\nKey=", ""},
        {"[Main]\nKey=a=b", "a=b"},
        {"[Main]\nKey=\"v \"", "v "},
        {"[Main]\nKey=' v'", " v"},
        {"[Main]\nKey=\"\"v\"\"", "\"v\""},
        {"[Main]\nKey=\"v'", "\"v'"},
        {"[Main]\nKey=\"", "\""},
        {"[Main]\nKey=\"\"", ""},
        {"[Main]\nKey=ab\0cd"s, "ab"},
        {"[Main]\nKey=1\nKey=2", "1"},
        {"[Main]\nA=1\n[Other]\nKey=x\n[main]\nKey=2", "2"},
        {"Key=v\n[Main]\n", std::nullopt},
        {"[Other]\nKey=v\n[Main]", std::nullopt},
        {"[Main]\nKey v", std::nullopt},
        {"[Main]\n;Key=v", std::nullopt},
        {"[Main]\nKeys=v", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // ReadValueBytes gives the value's bytes as stored, with no code-page decoding, which is
        // why the rows can hold raw bytes.
        EXPECT_EQ(IniFile(c.File).ReadValueBytes("Main", "Key"), c.Value) << c.File;
    }
}

// Case folding may only touch single-byte characters. A lead byte such as 0x81 takes its trail
// byte with it, so the trail 0x41 is never folded to 0x61. Without that rule the second lookup
// would wrongly find the section.
TEST(IniFile, CaseFoldingNeverTouchesDoubleByteCharacters) {
    // 丄 is 81 41 and 乤 is 81 61: their trail bytes read as "A" and "a".
    const IniFile ini("[\x81\x41]\r\nKey=v\r\n");
    EXPECT_EQ(ini.ReadString("丄", "Key", "default"), "v");
    EXPECT_EQ(ini.ReadString("乤", "Key", "default"), "default");
}

TEST(IniFile, CutsLongValuesTo2047BytesWithoutSplittingACharacter) {
    const std::string zhong = "\xD6\xD0";  // 中
    std::string halves;
    // halves is 3000 bytes, made of 1500 two-byte characters.
    for (int i = 0; i < 1500; ++i) halves += zhong;
    struct Case {
        std::string Value;
        std::string Read;
    };
    // Worked cut: halves alone would be 1023 whole characters plus a lead byte at 2047 bytes, so
    // the read stops at 2046. With "x" in front, 1 + 2046 bytes is exactly 2047, so nothing is
    // lost. The quoted row reads back all 2047 x, so the limit applies to the value after its
    // quotes come off.
    const Case cases[] = {
        {std::string(3000, 'x'), std::string(2047, 'x')},
        {std::string(2047, 'x'), std::string(2047, 'x')},
        {"x" + halves, "x" + halves.substr(0, 2046)},
        {halves, halves.substr(0, 2046)},
        {"\"" + std::string(2047, 'x') + "\"", std::string(2047, 'x')},
    };
    for (const Case& c : cases) {
        const IniFile ini("[Main]\r\nKey=" + c.Value + "\r\n");
        EXPECT_EQ(ini.ReadValueBytes("Main", "Key"), c.Read) << c.Value.size() << " bytes";
    }
}

// Accepted forms are decimal with an optional sign and leading zeros, and hex after 0x, 0X, $, or
// a bare x or X. Surrounding blanks and one pair of quotes are stripped first. Any trailing
// character, inner blank, sign before $, or value outside int32 gives the default. For example,
// 0x80000000 is refused rather than wrapped to a negative number.
TEST(IniFile, ReadsSigned32BitIntegersOrTheDefault) {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct Case {
        std::string Value;
        int32_t Read;  // with the default 18
    };
    const Case cases[] = {
        {"20", 20},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {"0x14", 20},
        {"0X14", 20},
        {"$14", 20},
        {"x14", 20},
        {"X1a", 26},
        {"$fF", 255},
        {" 24 ", 24},
        {"\"24\"", 24},
        {"'-3'", -3},
        {"2147483647", Max},
        {"-2147483648", Min},
        {"0x7FFFFFFF", Max},
        {"abc", 18},
        {"", 18},
        {"12px", 18},
        {"1 2", 18},
        {"- 5", 18},
        {"0x", 18},
        {"$", 18},
        {"-", 18},
        {"1.5", 18},
        {"$g", 18},
        {"-$14", 18},
        {"2147483648", 18},
        {"-2147483649", 18},
        {"0x80000000", 18},
        {"$100000000", 18},
        {"99999999999999999999999999", 18},
    };
    for (const Case& c : cases) {
        const IniFile ini("[Main]\r\nKey=" + c.Value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("Main", "Key", 18), c.Read) << "Key=" << c.Value;
    }
    // A default-constructed IniFile has no sections, so every read falls back to the default.
    EXPECT_EQ(IniFile().ReadInteger("Main", "Key", 18), 18);
}

// Booleans go through integer reading: any nonzero integer is true and zero is false. A value that
// is no integer, such as "true", "yes" or an empty value, gives the default, and so does a missing
// key.
TEST(IniFile, ReadsBooleansAsIntegers) {
    struct Case {
        std::string File;
        bool Default;
        bool Read;
    };
    const Case cases[] = {
        {"Key=0", true, false},   {"Key=1", false, true},    {"Key=2", false, true},
        {"Key=-1", false, true},  {"Key=$0", true, false},   {"Key=true", false, false},
        {"Key=true", true, true}, {"Key=false", true, true}, {"Key=yes", false, false},
        {"Key=", true, true},     {"Other=0", true, true},   {"Other=1", false, false},
    };
    for (const Case& c : cases) {
        const IniFile ini("[Main]\r\n" + c.File + "\r\n");
        EXPECT_EQ(ini.ReadBool("Main", "Key", c.Default), c.Read)
            << c.File << " with default " << c.Default;
    }
}

// ReadString decodes the code page into UTF-8, and an undecodable byte becomes U+FFFD (EF BF BD).
// An empty value is returned as "", and the default comes only for a missing key.
TEST(IniFile, DecodesTextAndGivesTheDefaultOnlyForAMissingKey) {
    const IniFile ini(
        "[Main]\r\nName=\xCB\xCE\xCC\xE5\r\nEmpty=\r\nBad=a\xFF"
        "b\r\n");
    EXPECT_EQ(ini.ReadString("Main", "Name", "default"), "宋体");
    EXPECT_EQ(ini.ReadString("Main", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Main", "Bad", "default"),
              "a\xEF\xBF\xBD"
              "b");
}

// The rows fix the writing rules. An existing key keeps its spelling, and the blanks around it and
// the "=" are dropped. A new key goes after the section's last non-blank line, ahead of any blank
// lines. With several sections of the same name, an existing key in any of them is replaced;
// otherwise the key is added to the first. Every line break becomes CRLF: "\r\r\n\n" counts as
// three empty lines. CR, LF and NUL inside a value become spaces.
TEST(IniFile, WritesByTheWritingRules) {
    struct Case {
        std::string Before;
        std::string Value;  // written to key "Key" in section "Main"
        std::string After;
    };
    const Case cases[] = {
        {"", "v", "[Main]\r\nKey=v\r\n"},
        {"[Main]\nkey=old\n; note\nOther=1", "new", "[Main]\r\nkey=new\r\n; note\r\nOther=1\r\n"},
        {"[Main]\r\n  KEY = old  \r\n", "new", "[Main]\r\nKEY=new\r\n"},
        {"[Main]\nA=1\n\n[Next]\nKey=2\n", "v",
         "[Main]\r\nA=1\r\nKey=v\r\n\r\n[Next]\r\nKey=2\r\n"},
        {"[Main]\n\n", "v", "[Main]\r\nKey=v\r\n\r\n"},
        // A new section follows the last line directly; a blank line already there stays.
        {"[Other]\nA=1", "v", "[Other]\r\nA=1\r\n[Main]\r\nKey=v\r\n"},
        {"[Other]\r\nA=1\r\n\r\n", "v", "[Other]\r\nA=1\r\n\r\n[Main]\r\nKey=v\r\n"},
        {"[Main]\nA=1\n[X]\n[main]\nKey=old", "v", "[Main]\r\nA=1\r\n[X]\r\n[main]\r\nKey=v\r\n"},
        {"[Main]\nA=1\n[X]\n[main]\nB=2", "v",
         "[Main]\r\nA=1\r\nKey=v\r\n[X]\r\n[main]\r\nB=2\r\n"},
        {"[Main]\n\xFF\x80\0junk\r\rKey=1"s, "2", "[Main]\r\n\xFF\x80\0junk\r\n\r\nKey=2\r\n"s},
        {"[Main]\r\nKey=1\r\n", "a\r\nb\nc\rd\0e"s, "[Main]\r\nKey=a b c d e\r\n"},
        {"[Main]\r\nKey=1\r\n", "x\nKey=2", "[Main]\r\nKey=x Key=2\r\n"},
        {"[Main]\r\nKey=1\r\n", "宋体", "[Main]\r\nKey=\xCB\xCE\xCC\xE5\r\n"},
        // The section's last line is the file's last and has no line break.
        {"[Main]", "v", "[Main]\r\nKey=v\r\n"},
        {"[Main]\nA=1", "v", "[Main]\r\nA=1\r\nKey=v\r\n"},
        {"[Other]", "v", "[Other]\r\n[Main]\r\nKey=v\r\n"},
        {"[Other]\n  ", "v", "[Other]\r\n  \r\n[Main]\r\nKey=v\r\n"},
        // Runs of empty lines, in every kind of line break, stay where they are.
        {"\n\r\n\r\r[Main]\n\r\n\rA=1\r\r\n\n\r[X]", "v",
         "\r\n\r\n\r\n\r\n[Main]\r\n\r\n\r\nA=1\r\nKey=v\r\n\r\n\r\n\r\n[X]\r\n"},
        {"\r\r\n\n", "v", "\r\n\r\n\r\n[Main]\r\nKey=v\r\n"},
    };
    for (const Case& c : cases) {
        IniFile ini(c.Before);
        // Each case writes into a file built from Before and compares the whole resulting file, so
        // any change to untouched lines also fails.
        ini.WriteString("Main", "Key", c.Value);
        EXPECT_EQ(ini.Bytes(), c.After) << c.Before;
    }
}

// Reading trims blanks and takes off one pair of quotes: a value that has either is written in
// one more pair of double quotes, so that it reads back as it was.
TEST(IniFile, TextValuesReadBackAsTheyWereWritten) {
    struct Case {
        std::string Value;
        std::string Line;
    };
    // A value is wrapped only when reading would change it, that is, when it has outer blanks or a
    // matching outer pair of quotes. "\"open" and "'mixed\"" stay bare because reading keeps an
    // unpaired quote.
    const Case cases[] = {
        {"plain", "Key=plain"},
        {" a ", "Key=\" a \""},
        {"\tx", "Key=\"\tx\""},
        {"\"quoted\"", "Key=\"\"quoted\"\""},
        {"'single'", "Key=\"'single'\""},
        {"\"open", "Key=\"open"},
        {"'mixed\"", "Key='mixed\""},
        {"\"", "Key=\""},
        {"", "Key="},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteString("Main", "Key", c.Value);
        EXPECT_EQ(ini.Bytes(), "[Main]\r\n" + c.Line + "\r\n") << c.Value;
        // Reading through a fresh IniFile proves the written line gives back exactly the value
        // that went in.
        EXPECT_EQ(IniFile(ini.Bytes()).ReadString("Main", "Key", "default"), c.Value) << c.Value;
    }
}

// Bytes that are no GB18030 go back as they came, and read back as they were written.
TEST(IniFile, ValueBytesAreWrittenBackByteForByte) {
    // WriteStringBytes writes raw bytes with no code-page encoding. "'\x81'" reads as the single
    // byte 0x81 and is written bare. "\" \xFE \"" reads with outer blanks, so it is wrapped in
    // double quotes again.
    struct Case {
        std::string InFile;   // after "Key="
        std::string Written;  // after "Key=" once the value read is written back
    };
    const Case cases[] = {
        {"a\xFF"s + "b", "a\xFF"s + "b"}, {"\x80", "\x80"},   {"\x81\x30", "\x81\x30"},
        {"\" \xFE \"", "\" \xFE \""},     {"'\x81'", "\x81"}, {"", ""},
    };
    for (const Case& c : cases) {
        const IniFile read("[Main]\r\nKey=" + c.InFile + "\r\n");
        const std::optional<std::string> value = read.ReadValueBytes("Main", "Key");
        ASSERT_TRUE(value.has_value()) << c.InFile;
        IniFile written;
        written.WriteStringBytes("Main", "Key", *value);
        EXPECT_EQ(written.Bytes(), "[Main]\r\nKey=" + c.Written + "\r\n") << c.InFile;
        EXPECT_EQ(IniFile(written.Bytes()).ReadValueBytes("Main", "Key"), value) << c.InFile;
    }
}

// The minimum is spelled -2147483647 - 1 because 2147483648 alone does not fit an int. Keys are
// appended in the order of the calls, and booleans are written as 1 and 0.
TEST(IniFile, WritesIntegersInDecimalAndBooleansAsDigits) {
    IniFile ini;
    ini.WriteInteger("Main", "Negative", -2147483647 - 1);
    ini.WriteInteger("Main", "Size", 18);
    ini.WriteBool("Main", "Yes", true);
    ini.WriteBool("Main", "No", false);
    EXPECT_EQ(ini.Bytes(), "[Main]\r\nNegative=-2147483648\r\nSize=18\r\nYes=1\r\nNo=0\r\n");
}

}  // namespace
}  // namespace quillmere
