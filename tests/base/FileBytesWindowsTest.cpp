/*
 * Each test works in a fresh temporary folder from the fixture, whose file name is built as UTF-8
 * text and turned back into a wide path. Files are set up and read back through the test helpers
 * on that path, while the FileBytes calls get either the UTF-8 text or the path, so both spellings
 * are shown to reach the same file. Listing the folder afterwards shows whether a temporary file
 * was left beside the target.
 */
#include <cerrno>
#include <filesystem>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "TempFolder.h"
#include "Utf8.h"

// Whole files on Windows: Chinese names through the narrow UTF-8 strings the program passes,
// the old file's attributes kept by a replacement, and what is no plain file refused.

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadAll;
using test::WriteAll;

class FileBytesWindowsTest : public ::testing::Test {
protected:
    test::TempFolder FFolder;
    // Made as the program makes its paths: from UTF-8 text.
    std::string FName = Utf8FromPath(FFolder.Path()) + "/设置 文件.ini";
    // Converted back from the UTF-8 text, so the helpers and the calls under test name one file.
    fs::path FPath = PathFromUtf8(FName);
};

TEST_F(FileBytesWindowsTest, AChineseNameIsReadAndReplacedThroughItsUtf8Text) {
    WriteAll(FPath, "old");
    EXPECT_EQ(ReadBoundedFile(FName, 10), "old");
    ASSERT_TRUE(ReplaceFileBytes(FName, "new"));
    EXPECT_EQ(ReadAll(FPath), "new");
    // Only the target remains, compared as UTF-8 text, so no temporary file was left beside it.
    EXPECT_EQ(FolderNames(FFolder.Path()),
              std::vector<std::string>{Utf8FromPath(FPath.filename())});
}

TEST_F(FileBytesWindowsTest, AReplacedFileKeepsItsAttributes) {
    WriteAll(FPath, "old");
    // Only these two bits are checked, so any other attribute bits set on the new file do not fail
    // the test.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(FPath.c_str(), kept));
    ASSERT_TRUE(ReplaceFileBytes(FPath, "new"));
    EXPECT_EQ(ReadAll(FPath), "new");
    EXPECT_EQ(GetFileAttributesW(FPath.c_str()) & kept, kept);
}

TEST_F(FileBytesWindowsTest, WithoutCommitTheOldFileStaysAndNothingIsLeftBeside) {
    WriteAll(FPath, "old");
    {
        FileReplacement replacement(FPath);
        ASSERT_TRUE(replacement.Write("half"));
    }
    EXPECT_EQ(ReadAll(FPath), "old");
    // One entry: dropping the replacement without a commit removed its temporary file.
    EXPECT_EQ(FolderNames(FFolder.Path()).size(), 1u);
}

TEST_F(FileBytesWindowsTest, AReadOnlyFileIsRefusedAndKept) {
    WriteAll(FPath, "old");
    ASSERT_TRUE(SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_READONLY));
    int error = 0;
    EXPECT_FALSE(ReplaceFileBytes(FPath, "new", &error));
    // The reason for the refusal comes back as an errno value through the out-parameter.
    EXPECT_EQ(error, EACCES);
    SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(FPath), "old");
    EXPECT_EQ(FolderNames(FFolder.Path()).size(), 1u);
}

TEST_F(FileBytesWindowsTest, WhatIsNoPlainFileIsRefusedWithTheReason) {
    const fs::path folder = FFolder.Path() / L"文件夹";
    fs::create_directory(folder);
    int error = 0;
    EXPECT_FALSE(ReplaceFileBytes(folder, "x", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(ReadBoundedFile(folder, 100).Failure().Error, EISDIR);
    EXPECT_EQ(ReadBoundedFile(FFolder.Path() / "missing", 100).Failure().Error, ENOENT);
    // NUL is the Windows null device, the counterpart of /dev/null in the Linux test.
    for (const fs::path& path : {folder, fs::path(L"NUL")}) {
        const Expected<std::string> read = ReadBoundedFile(path, 100);
        EXPECT_FALSE(read) << path;
        EXPECT_EQ(read.Failure().Message, "not a regular file") << path;
    }
    WriteAll(FPath, "0123456789");
    const Expected<std::string> tooLarge = ReadBoundedFile(FPath, 9);
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.Failure().Message, "larger than 9 bytes");
}

TEST_F(FileBytesWindowsTest, AFetchedFileReplacesTheFileThereWithoutItsTraits) {
    WriteAll(FPath, "old");
    ASSERT_TRUE(SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const FileReplacement::Style fetched{".download", ".part", false, 0644};
    FileReplacement replacement(FPath, fetched);
    ASSERT_TRUE(replacement.Write("new"));
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(ReadAll(FPath), "new");
    // Unlike a plain replacement, the fetched style does not carry the hidden attribute over to
    // the new file.
    EXPECT_EQ(GetFileAttributesW(FPath.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

}  // namespace
}  // namespace quillmere
