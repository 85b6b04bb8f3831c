#include "SkinList.h"

#include <gtest/gtest.h>

namespace {

using quillmere::IsPlainFileName;
using quillmere::LastPos;
using quillmere::SkinAddresses;
using quillmere::SkinFileName;
using Lines = std::vector<std::string>;

TEST(SkinListTest, LastPosIsOneBasedAndZeroWhenAbsent) {
    struct Case {
        std::string_view Sub, Text;
        std::size_t Expected;
    };
    for (const Case& c : {Case{"/", "http://h/skins/a.skn", 15}, Case{"/", "/", 1},
                          Case{"/", "a.skn", 0}, Case{"/", "", 0}, Case{"ab", "a", 0},
                          Case{"ab", "abxab", 4}, Case{"ab", "ab", 1}, Case{"B", "abab", 0}}) {
        EXPECT_EQ(LastPos(c.Sub, c.Text), c.Expected) << c.Sub << " in " << c.Text;
    }
}

TEST(SkinListTest, AddressesAreTheTrimmedLinesThatHoldHttp) {
    struct Case {
        std::string Name, Text;
        Lines Expected;
    };
    const std::vector<Case> cases = {
        {"every line break",
         "http://h/a.skn\r\nhttp://h/b.skn\nhttp://h/c.skn\rhttp://h/d.skn",
         {"http://h/a.skn", "http://h/b.skn", "http://h/c.skn", "http://h/d.skn"}},
        {"blanks and control bytes trimmed",
         " \t http://h/a.skn \x01\t\r\n\x7fhttp://h/b.skn\n",
         {"http://h/a.skn", "\x7fhttp://h/b.skn"}},
        {"bytes above ASCII kept",
         "\xA1\xA1http://h/\xBA\xA3.skn\xA1\xA1",
         {"\xA1\xA1http://h/\xBA\xA3.skn\xA1\xA1"}},
        {"anywhere in the line", "see http://h/a.skn", {"see http://h/a.skn"}},
        {"other schemes and capitals ignored",
         "https://h/a.skn\r\nHTTP://h/b.skn\r\nftp://h/c.skn\r\nHttp://h/d.skn",
         {}},
        {"remarks and blank lines ignored",
         "; skins\r\n\r\n\r\n   \r\nhttp://h/a.skn\r\n\r\n",
         {"http://h/a.skn"}},
        {"empty list", "", {}},
        {"duplicates kept", "http://h/a.skn\nhttp://h/a.skn", {"http://h/a.skn", "http://h/a.skn"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SkinAddresses(c.Text), c.Expected) << c.Name;
}

TEST(SkinListTest, TheLocalNameFollowsTheLastSlashUnchanged) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://h/skins/a.skn", "a.skn"},
        {"http://h/skins/", ""},
        {"http://h/skins/%E6%B5%B7.skn", "%E6%B5%B7.skn"},
        {"http://h/skins/..", ".."},
        {"http://h/a\\..\\..\\b.skn", "a\\..\\..\\b.skn"},
        {"http://h/get?name=a/b.skn", "b.skn"},
    };
    // No decoding or cleaning is done, so "..", backslashes and percent-escapes come through as
    // they are; IsPlainFileName is the separate check for them.
    for (const auto& [address, name] : cases) EXPECT_EQ(SkinFileName(address), name) << address;
}

TEST(SkinListTest, PlainFileNamesStayInsideTheirFolder) {
    for (const char* name : {"a.skn", "海洋.skn", ".hidden.skn", "a b.skn", "...", "a..b"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    // Refused are empty, "." and "..", either slash, a drive colon, and control characters such as
    // tab and DEL. The accepted cases above show that "..." and "a..b" still pass.
    for (const char* name :
         {"", ".", "..", "a/b.skn", "a\\b.skn", "..\\b.skn", "C:b.skn", "a\tb.skn", "a\x7f"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
    // Built with an explicit length of 3 so the embedded NUL is kept; a plain literal would stop
    // at it.
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
}

TEST(SkinListTest, TheListLivesOnTheBuiltInServer) {
    // The expected address is built by string-literal concatenation with the build's host macro.
    EXPECT_EQ(quillmere::SkinListAddress(),
              "http://" QUILLMERE_SKIN_SERVER_HOST "/skins/skinslist.txt");
}

}  // namespace
