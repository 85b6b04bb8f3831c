#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "SettingsFile.h"
#include "TempFolder.h"

namespace quillmere {
namespace {

// A small file system of its own that the test can fill to the last byte.
class FullDisk final {
public:
    explicit FullDisk(const std::filesystem::path& where) : FPath(where) {
        std::filesystem::create_directories(FPath);
        if (mount("tmpfs", FPath.c_str(), "tmpfs", 0, "size=64k") != 0) {
            FError = std::strerror(errno);
        }
    }
    ~FullDisk() {
        if (FError.empty()) umount(FPath.c_str());
    }

    const std::string& Error() const { return FError; }

    // Writes a filler file until nothing more fits.
    void Fill() const {
        std::ofstream filler(FPath / "filler", std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }

private:
    std::filesystem::path FPath;
    std::string FError;
};

TEST(SettingsFullDisk, SavingOnAFullDiskKeepsTheOldFileAndSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    test::TempFolder folder;
    const FullDisk disk(folder.Path() / "disk");
    if (!disk.Error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Error();

    const std::filesystem::path path = folder.Path() / "disk" / "Quillmere.ini";
    TAppOptions options;
    options.LastDoc = std::string(300, 'd');
    ASSERT_TRUE(SaveOptions(path, options).Ok);
    const std::string before = test::ReadAll(path);
    disk.Fill();

    options.LastDoc = std::string(4000, 'e');  // larger than what is left, which is nothing
    const SaveResult result = SaveOptions(path, options);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Message, "Unable to write to " + path.string());
    EXPECT_EQ(test::ReadAll(path), before);
    EXPECT_EQ(LoadOptions(path).LastDoc, std::string(300, 'd'));
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "disk")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Quillmere.ini" || name == "filler") << "left behind: " << name;
    }
}

}  // namespace
}  // namespace quillmere
