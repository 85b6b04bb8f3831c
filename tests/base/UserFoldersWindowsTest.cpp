/*
 * Two tests set and unset XDG variables through ScopedEnvironment and compare the folders found
 * with the Windows variables, read back by a small getenv helper.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "UserFolders.h"

// The user's folders on Windows: a variable with an absolute path counts as on Linux, and
// otherwise the configuration and data live in %APPDATA%, the cache in %LOCALAPPDATA%.

namespace quillmere {
namespace {

// An unset variable reads as empty text, so it can be compared directly.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TEST(UserFoldersWindowsTest, FoldersAreTheSystemsUnlessAVariableNamesAnAbsoluteOne) {
    test::ScopedEnvironment environment;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.Unset(name);
    }
    // Without APPDATA the comparisons below could pass with both sides empty.
    ASSERT_FALSE(Variable("APPDATA").empty());
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), Variable("APPDATA"));
    EXPECT_EQ(XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), Variable("APPDATA"));
    EXPECT_EQ(XdgBaseFolder("XDG_CACHE_HOME", "/.cache"), Variable("LOCALAPPDATA"));

    environment.Set("XDG_CONFIG_HOME", "C:\\配置");
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), "C:\\配置");
    environment.Set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), Variable("APPDATA"));
}

TEST(UserFoldersWindowsTest, SearchPathsAreSplitBySemicolonsAndKeepAbsoluteFolders) {
    test::ScopedEnvironment environment;
    // Of these five pieces, the relative b and the empty one between the two semicolons drop out,
    // while the UNC share counts as absolute.
    environment.Set("XDG_DATA_DIRS", "C:\\a;b;D:\\c;;\\\\server\\share");
    EXPECT_EQ(XdgSearchFolders("XDG_DATA_DIRS", "/usr/share"),
              (std::vector<std::string>{"C:\\a", "D:\\c", "\\\\server\\share"}));
    environment.Unset("XDG_DATA_DIRS");
    // Unset, the list is empty: the /usr/share default passed in is not used here.
    EXPECT_TRUE(XdgSearchFolders("XDG_DATA_DIRS", "/usr/share").empty());
}

}  // namespace
}  // namespace quillmere
