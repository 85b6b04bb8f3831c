#include "AppOptions.h"

#include <string>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(AppOptions, UnwrapDropsFirstAndLastByteWhateverTheyAre) {
    struct Case {
        std::string Stored;
        std::string Text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", ""},
        {"ab", ""},
        {"a#b", "#"},
        {"a b", " "},
        {"x#y", "#"},
        {"###", "#"},
        {"a  #  b", "  #  "},
        {"a\"#\"b", "\"#\""},
        // Bytes, not characters: 中 is D6 D0 in the file, and a hand-written one loses a byte.
        {"a\xD6\xD0"
         "b",
         "\xD6\xD0"},
        {"\xD6\xD0#\xD6\xD0", "\xD0#\xD6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnwrapFillText(c.Stored), c.Text) << "stored: " << c.Stored;
    }
}

TEST(AppOptions, UnwrapUndoesWrapForAnyText) {
    for (const std::string text : {"", " ", "#", "  ", " # ", "'", "\"\"", "ab", "\xD6\xD0"}) {
        EXPECT_EQ(UnwrapFillText(WrapFillText(text)), text);
    }
}

}  // namespace
}  // namespace quillmere
