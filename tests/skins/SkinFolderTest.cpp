/*
 * Tests ListFolderFiles, which returns the names of plain files in a folder whose names contain a
 * filter string anywhere. The filter is matched case-sensitively and names starting with a dot are
 * left out. Files hidden from file managers, or readable by no one, are still listed. Links count
 * as what they lead to, while pipes, directories, missing folders and non-folders give nothing.
 */
#include "SkinFolder.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "SkinServer.h"
#include "TestSystem.h"

namespace {

namespace fs = std::filesystem;
using quillmere::ListFolderFiles;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// Directory order is not fixed, so results with more than one name are sorted before they are
// compared.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ListFolderFilesTest, PlainFilesWhoseNamesHoldTheFilterAnywhere) {
    TempFolder folder;
    const fs::path& dir = folder.Path();
    for (const char* name : {"a.skn", "b.SKN", "c.skn.old", ".d.skn", "e.txt"}) {
        WriteAll(dir / name, "QWidget {}");
    }
    fs::create_directory(dir / "f.skn");
    // "b.SKN" is dropped because the case differs, ".d.skn" because of its leading dot, and
    // "f.skn" because it is a folder. "c.skn.old" is kept because the filter may sit anywhere in
    // the name.
    EXPECT_EQ(Sorted(ListFolderFiles(dir, ".skn")),
              (std::vector<std::string>{"a.skn", "c.skn.old"}));
}

TEST(ListFolderFilesTest, FilesHiddenFromFileManagersOrClosedToAllAreListed) {
    TempFolder folder;
    const fs::path& dir = folder.Path();
    // File managers hide the names listed in a folder's ".hidden" file.
    WriteAll(dir / ".hidden", "g.skn\n");
    WriteAll(dir / "g.skn", "QWidget {}");
    WriteAll(dir / "h.skn", "QWidget {}");
    // With every permission removed, the file is still listed, since listing does not need to read
    // it.
    fs::permissions(dir / "h.skn", fs::perms::none);
    EXPECT_EQ(Sorted(ListFolderFiles(dir, ".skn")), (std::vector<std::string>{"g.skn", "h.skn"}));
}

TEST(ListFolderFilesTest, LinksCountAsWhatTheyLeadToAndPipesNotAtAll) {
    TempFolder folder;
    const fs::path& dir = folder.Path();
    WriteAll(dir / "real.txt", "QWidget {}");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "real.txt", dir / "linked.skn");
    fs::create_symlink(dir / "sub", dir / "folder.skn");
    fs::create_symlink(dir / "gone", dir / "dangling.skn");
    ASSERT_TRUE(quillmere::test::MakeFifo(dir / "pipe.skn"));
    // Only the link to a regular file survives: the link to a folder, the dangling link and the
    // pipe are all dropped.
    EXPECT_EQ(ListFolderFiles(dir, ".skn"), (std::vector<std::string>{"linked.skn"}));
}

TEST(ListFolderFilesTest, AFolderThatIsNotThereOrNoFolderGivesNothing) {
    TempFolder folder;
    WriteAll(folder.Path() / "file.skn", "x");
    EXPECT_TRUE(ListFolderFiles(folder.Path() / "missing", ".skn").empty());
    // A regular file given as the folder yields an empty list rather than an error.
    EXPECT_TRUE(ListFolderFiles(folder.Path() / "file.skn", ".skn").empty());
    fs::create_directory(folder.Path() / "empty");
    EXPECT_TRUE(ListFolderFiles(folder.Path() / "empty", ".skn").empty());
}

}  // namespace
