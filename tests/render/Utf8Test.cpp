#include "Utf8.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

struct DecodeCase {
    std::string Bytes;
    std::u32string Expected;
};

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesCodePoints) {
    EXPECT_EQ(DecodeUtf8(GetParam().Bytes), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Test,
    ::testing::Values(DecodeCase{"", U""}, DecodeCase{"Ok", U"Ok"},
                      DecodeCase{"\xE4\xBD\xA0\xE5\xA5\xBD", U"你好"},
                      // A character beyond U+FFFF is one code point, not a surrogate pair.
                      DecodeCase{"\xF0\x9F\x98\x80", U"\U0001F600"},
                      DecodeCase{"a\xFF" "b", U"a\uFFFDb"},
                      // A truncated sequence costs one replacement and keeps what follows.
                      DecodeCase{"\xE4\xBD" "A", U"\uFFFDA"},
                      DecodeCase{"\xC0\xAF", U"\uFFFD"},           // overlong "/"
                      DecodeCase{"\xED\xA0\x80", U"\uFFFD"},       // a lone surrogate
                      DecodeCase{"\xF4\x90\x80\x80", U"\uFFFD"},   // past U+10FFFF
                      DecodeCase{std::string("x\0y", 3), std::u32string(U"x\0y", 3)}));

TEST(AppendUtf8, RoundTripsEveryPlane) {
    for (char32_t c : {U'A', U'\u00E9', U'\u4F60', U'\U0001F600', U'\U0010FFFD'}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, c));
    }
}

}  // namespace
}  // namespace quillmere
