#include "FileBytes.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadAll;
using test::WriteAll;

mode_t GetUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class FileReplacementTest : public ::testing::Test {
protected:
    test::TempFolder FFolder;
    fs::path FPath = FFolder.Path() / "out.txt";
};

TEST_F(FileReplacementTest, PiecesReplaceTheFileOnlyAtCommit) {
    WriteAll(FPath, "old");
    {
        FileReplacement replacement(FPath);
        ASSERT_TRUE(replacement.Ok());
        EXPECT_TRUE(replacement.Write("new "));
        EXPECT_TRUE(replacement.Write("text"));
        EXPECT_EQ(ReadAll(FPath), "old");
        EXPECT_TRUE(replacement.Commit());
    }
    EXPECT_EQ(ReadAll(FPath), "new text");
    EXPECT_EQ(FolderNames(FFolder.Path()), std::vector<std::string>{"out.txt"});
}

TEST_F(FileReplacementTest, WithoutCommitTheOldFileStaysAndNothingIsLeftBeside) {
    WriteAll(FPath, "old");
    {
        FileReplacement replacement(FPath);
        EXPECT_TRUE(replacement.Write(std::string(100'000, 'x')));
    }
    EXPECT_EQ(ReadAll(FPath), "old");
    EXPECT_EQ(FolderNames(FFolder.Path()), std::vector<std::string>{"out.txt"});
}

// A fetched file: the new file has the given short name until it is committed, and a read-only
// file or a symbolic link at the path is itself replaced, with the mode asked for.
TEST_F(FileReplacementTest, AFetchedFileReplacesWhateverFileOrLinkIsThere) {
    const FileReplacement::Style fetched{".download", ".part", false, 0644};
    const std::string partName = ".download" + std::to_string(getpid()) + "-0.part";
    WriteAll(FFolder.Path() / "kept.txt", "kept");
    fs::create_symlink("kept.txt", FFolder.Path() / "link.txt");
    WriteAll(FPath, "old");
    fs::permissions(FPath, fs::perms::owner_read);
    for (const fs::path& path : {FPath, FFolder.Path() / "link.txt"}) {
        {
            FileReplacement replacement(path, fetched);
            ASSERT_TRUE(replacement.Ok()) << path;
            EXPECT_TRUE(fs::is_regular_file(FFolder.Path() / partName)) << path;
            EXPECT_TRUE(replacement.Write("fetched"));
            EXPECT_TRUE(replacement.Commit());
        }
        EXPECT_FALSE(fs::is_symlink(path)) << path;
        EXPECT_EQ(ReadAll(path), "fetched") << path;
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644 & ~GetUmask()) << path;
    }
    EXPECT_EQ(ReadAll(FFolder.Path() / "kept.txt"), "kept");
    EXPECT_EQ(FolderNames(FFolder.Path()),
              (std::vector<std::string>{"kept.txt", "link.txt", "out.txt"}));
}

TEST_F(FileReplacementTest, RefusesWhatIsNoPlainFileWithTheReason) {
    fs::create_directory(FFolder.Path() / "folder");
    struct Case {
        fs::path Path;
        int Error;
    };
    for (const Case& c :
         {Case{FFolder.Path() / "folder", EISDIR},
          Case{FFolder.Path() / "missing" / "out.txt", ENOENT}, Case{"/dev/null", EINVAL}}) {
        FileReplacement replacement(c.Path);
        EXPECT_FALSE(replacement.Ok()) << c.Path;
        EXPECT_EQ(replacement.Error(), c.Error) << c.Path;
        EXPECT_FALSE(replacement.Write("x"));
        EXPECT_FALSE(replacement.Commit());
    }
    EXPECT_EQ(FolderNames(FFolder.Path()), std::vector<std::string>{"folder"});
}

// Only a privileged process can give a file to someone else, so only it can show that the
// replaced file keeps an owner and group other than its own.
TEST_F(FileReplacementTest, TheReplacedFileKeepsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the right to give files away (root)";
    WriteAll(FPath, "old");
    ASSERT_EQ(chown(FPath.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(FPath.c_str(), 02640), 0);
    ASSERT_TRUE(ReplaceFileBytes(FPath, "new"));
    struct stat status {};
    ASSERT_EQ(stat(FPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 02640u);
    EXPECT_EQ(ReadAll(FPath), "new");
}

// A bounded read takes a regular file within its bound and nothing else, and says why; none of
// what it refuses is waited on.
TEST_F(FileReplacementTest, ABoundedReadTakesOnlyRegularFilesAndSaysWhy) {
    const fs::path folder = FFolder.Path();
    WriteAll(folder / "small", "0123456789");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "small", folder / "link");
    EXPECT_EQ(ReadBoundedFile(folder / "small", 10), "0123456789");
    EXPECT_EQ(ReadBoundedFile(folder / "link", 10), "0123456789");
    const std::vector<std::pair<fs::path, std::string>> refused = {
        {folder / "small", "larger than 9 bytes"},
        {folder / "pipe", "not a regular file"},
        {folder, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {folder / "missing", "No such file"},
    };
    for (const auto& [path, reason] : refused) {
        const Expected<std::string> read = ReadBoundedFile(path, 9);
        EXPECT_FALSE(read) << path;
        const std::string& failure = read.Failure().Message;
        EXPECT_NE(failure.find(reason), std::string::npos) << path << ": " << failure;
    }
}

// A bounded read tells, by the failure's errno, a file that is missing from one that is there
// and cannot be read; a file larger than the bound is never read.
TEST_F(FileReplacementTest, ABoundedReadTellsMissingFromUnreadable) {
    const fs::path folder = FFolder.Path();
    WriteAll(folder / "small", "0123456789");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path Path;
        int Error;
    };
    const std::vector<Case> cases = {
        {folder / "small", EFBIG},
        {folder / "pipe", EINVAL},
        {folder, EISDIR},
        {"/proc/self/mem", EIO},
        {folder / "missing", ENOENT},
        {folder / "small" / "below", ENOTDIR},
    };
    for (const Case& c : cases) {
        const Expected<std::string> read = ReadBoundedFile(c.Path, 9);
        EXPECT_FALSE(read) << c.Path;
        EXPECT_EQ(read.Failure().Error, c.Error) << c.Path;
    }
}

}  // namespace
}  // namespace quillmere
