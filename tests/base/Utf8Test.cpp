#include "Utf8.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

struct DecodeCase {
    const char* Name;
    std::string Bytes;
    std::u32string Expected;
};

// A case in failure messages: its bytes as hex escapes and the code points it should give.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    char hex[16];
    *out << c.Name << " \"";
    for (const char byte : c.Bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(byte));
        *out << hex;
    }
    *out << "\" ->";
    for (const char32_t point : c.Expected) {
        std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(point));
        *out << hex;
    }
}

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesCodePoints) {
    EXPECT_EQ(DecodeUtf8(GetParam().Bytes), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Test,
    ::testing::Values(DecodeCase{"Empty", "", U""}, DecodeCase{"Ascii", "Ok", U"Ok"},
                      DecodeCase{"ThreeByteSequences", "\xE4\xBD\xA0\xE5\xA5\xBD", U"你好"},
                      // A character beyond U+FFFF is one code point, not a surrogate pair.
                      DecodeCase{"BeyondTheBasicPlane", "\xF0\x9F\x98\x80", U"\U0001F600"},
                      DecodeCase{"InvalidByte",
                                 "a\xFF"
                                 "b",
                                 U"a\uFFFDb"},
                      // A truncated sequence costs one replacement and keeps what follows.
                      DecodeCase{"TruncatedSequence",
                                 "\xE4\xBD"
                                 "A",
                                 U"\uFFFDA"},
                      DecodeCase{"Overlong", "\xC0\xAF", U"\uFFFD"},  // overlong "/"
                      DecodeCase{"LoneSurrogate", "\xED\xA0\x80", U"\uFFFD"},
                      DecodeCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD"},
                      DecodeCase{"NulInside", std::string("x\0y", 3), std::u32string(U"x\0y", 3)}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every case above that gives U+FFFD does so for a fault; U+FFFD written as such is valid.
TEST_P(DecodeUtf8Test, IsValidWhereNothingWasReplaced) {
    EXPECT_EQ(IsValidUtf8(GetParam().Bytes),
              GetParam().Expected.find(U'\uFFFD') == std::u32string::npos);
}

TEST(IsValidUtf8, TakesTheReplacementCharacterItselfAndRefusesALoneContinuation) {
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(IsValidUtf8("\x9B"));
    EXPECT_FALSE(IsValidUtf8("#\xEF\xBF"));
}

// A prefix cut after some characters decodes to those characters, whatever bytes they are.
TEST_P(DecodeUtf8Test, LeadingCharactersAreWhatTheWholeBeginsWith) {
    const std::string& bytes = GetParam().Bytes;
    const std::u32string& all = GetParam().Expected;
    for (size_t count = 0; count <= all.size() + 1; ++count) {
        const size_t length = LeadingCharacterBytes(bytes, count);
        EXPECT_EQ(DecodeUtf8(bytes.substr(0, length)), all.substr(0, count)) << count;
        EXPECT_EQ(length == bytes.size(), count >= all.size()) << count;
    }
}

// What a writer of pieces holds back: only the start of a sequence that the next piece completes.
TEST(UnfinishedUtf8Tail, HoldsBackOnlyASequenceCutShort) {
    const struct {
        std::string Text;
        size_t Tail;
    } cases[] = {
        {"", 0},
        {"ab", 0},
        {"a\xE9\xA1\xB6", 0},  // 顶, whole
        {"a\xE9\xA1", 2},      // 顶 cut after two of its three bytes
        {"a\xE9", 1},
        {"\xF0\x9F\x98", 3},  // a four-byte sequence cut after three
        {"\xF0\x9F\x98\x80", 0},
        {"a\xA1", 0},  // a lone continuation byte starts nothing
        {"a\xFF", 0},  // nor does a byte that no sequence starts with
        {"\xA1\xA1\xA1\xA1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(UnfinishedUtf8Tail(c.Text), c.Tail) << c.Text;
}

TEST(AppendUtf8, RoundTripsEveryPlane) {
    for (char32_t c : {U'A', U'\u00E9', U'\u4F60', U'\U0001F600', U'\U0010FFFD'}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, c));
    }
}

// A message line shows what it quotes as text: nothing in it breaks the line or drives the
// terminal, and what is plainly readable stays as it is.
TEST(EscapeControls, ShowsControlsAndStrayBytesAsEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain 你好 C:\\dir", "plain 你好 C:\\dir"},
        {"a\nb\r\tc", "a\\u{A}b\\u{D}\\u{9}c"},
        {"\x1b[2J\x07", "\\u{1B}[2J\\u{7}"},
        {std::string("x\0y", 3), "x\\u{0}y"},
        {"\x7f\xc2\x9b", "\\u{7F}\\u{9B}"},
        {"\x9b\xff\xe4\xbd", "\\x9B\\xFF\\xE4\\xBD"},
        {"a\u2028b\u202Ec\u2066", "a\\u{2028}b\\u{202E}c\\u{2066}"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControls(text), shown) << shown;
}

TEST(Utf16Le, RoundTripsEveryPlaneAndMarksWhatIsNoUtf16) {
    const std::string text = "A\u00E9\u4F60\U0001F600\U0010FFFD";
    const std::string bytes = Utf16LeFromUtf8(text);
    EXPECT_EQ(bytes, std::string("A\0\xE9\0\x60\x4F\x3D\xD8\x00\xDE\xFF\xDB\xFD\xDF", 14));
    bool valid = false;
    EXPECT_EQ(Utf8FromUtf16Le(bytes, &valid), text);
    EXPECT_TRUE(valid);
    const std::vector<std::pair<std::string, std::string>> faulty = {
        {std::string("\x00\xD8"
                     "A\0",
                     4),
         "\uFFFDA"},                             // a high surrogate alone
        {std::string("\x00\xDC", 2), "\uFFFD"},  // a low surrogate alone
        {std::string("A\0B", 3), "A\uFFFD"},     // an odd byte at the end
    };
    for (const auto& [units, expected] : faulty) {
        valid = true;
        EXPECT_EQ(Utf8FromUtf16Le(units, &valid), expected);
        EXPECT_FALSE(valid);
    }
}

}  // namespace
}  // namespace quillmere
