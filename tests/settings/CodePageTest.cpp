#include "CodePage.h"

#include <string>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

constexpr const char* Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

TEST(CodePage, ConvertsBothWays) {
    struct Case {
        std::string Utf8;
        std::string Bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"Arial 12", "Arial 12"},
        {"基本设置", "\xBB\xF9\xB1\xBE\xC9\xE8\xD6\xC3"},
        {"宋体", "\xCB\xCE\xCC\xE5"},
        {"丄", "\x81\x41"},  // a trail byte that reads as "A"
        {"€", "\xA2\xE3"},
        // Not in code page 936: GB18030's four-byte forms keep them.
        {"😀", "\x94\x39\xFC\x36"},
        {"\xF0\xA0\x80\x80", "\x95\x32\x82\x36"},  // U+20000
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCodePage(c.Utf8), c.Bytes) << c.Utf8;
        EXPECT_EQ(CodePageToUtf8(c.Bytes), c.Utf8) << c.Utf8;
    }
}

TEST(CodePage, ReadsCodePage936EuroByte) {
    EXPECT_EQ(CodePageToUtf8("\x80"
                             "5"),
              "€5");
}

TEST(CodePage, BadBytesBecomeReplacementsAndTheRestIsKept) {
    struct Case {
        std::string Bytes;
        std::string Utf8;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         std::string("a") + Replacement + "b"},
        {"\xD6\xD0\xD6", std::string("中") + Replacement},  // cut off at the end
        {"\x81 x", std::string(Replacement) + " x"},        // a lead byte without its trail
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.Bytes), c.Utf8);
    }
}

TEST(CodePage, BadUtf8IsWrittenAsReplacement) {
    const std::string replacement = Utf8ToCodePage(Replacement);
    EXPECT_EQ(Utf8ToCodePage("a\xFF"
                             "b"),
              "a" + replacement + "b");
    EXPECT_EQ(Utf8ToCodePage("a\xED\xA0\x80"
                             "b"),
              "a" + replacement + "b");  // a lone surrogate
}

}  // namespace
}  // namespace quillmere
