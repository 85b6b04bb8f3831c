/*
 * Parameterized cases drive the XDG configuration lookups through the environment: each case sets
 * or unsets HOME and gives one value to both XDG_CONFIG_HOME and XDG_CONFIG_DIRS, then checks the
 * base folder and the search list against it.
 */
#include "UserFolders.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"

namespace quillmere {
namespace {

struct FolderCase {
    const char* Name;
    std::optional<std::string> Home;
    std::optional<std::string> Variable;  // XDG_CONFIG_HOME, and XDG_CONFIG_DIRS below
    std::string Base;
    std::vector<std::string> Search;
};

// Failure messages name the case rather than dumping its fields.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.Name; }

class UserFoldersTest : public ::testing::TestWithParam<FolderCase> {};

// A variable counts only with an absolute path, and the home folder only where $HOME is one.
TEST_P(UserFoldersTest, FollowTheBaseDirectoriesRules) {
    const FolderCase& c = GetParam();
    test::ScopedEnvironment environment;
    // Both XDG variables take the same value, so one string tests both the single-folder reading
    // and the search-path reading.
    for (const auto& [name, value] :
         {std::pair{"HOME", c.Home}, std::pair{"XDG_CONFIG_HOME", c.Variable},
          std::pair{"XDG_CONFIG_DIRS", c.Variable}}) {
        if (value) {
            environment.Set(name, *value);
        } else {
            environment.Unset(name);
        }
    }
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), c.Base);
    EXPECT_EQ(XdgSearchFolders("XDG_CONFIG_DIRS", "/etc/xdg"), c.Search);
}

// Worked case: "/a::b:/c" is absolute as a whole, so it is the base folder, while as a search path
// it splits at colons and the empty and relative pieces drop out, leaving /a and /c; a relative
// variable leaves the search list empty instead of falling back to /etc/xdg.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserFoldersTest,
    ::testing::Values(
        FolderCase{"Unset", "/home/u", std::nullopt, "/home/u/.config", {"/etc/xdg"}},
        FolderCase{"Empty", "/home/u", "", "/home/u/.config", {"/etc/xdg"}},
        FolderCase{"Absolute", "/home/u", "/x", "/x", {"/x"}},
        FolderCase{"Relative", "/home/u", "x", "/home/u/.config", {}},
        FolderCase{
            "SearchPathKeepsItsAbsoluteFolders", "/home/u", "/a::b:/c", "/a::b:/c", {"/a", "/c"}},
        FolderCase{"NoHome", std::nullopt, std::nullopt, "", {"/etc/xdg"}},
        FolderCase{"RelativeHome", "home", std::nullopt, "", {"/etc/xdg"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillmere
