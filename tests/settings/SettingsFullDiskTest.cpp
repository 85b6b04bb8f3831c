/*
 * Checks that a save on a full filesystem fails without harm. As root it mounts a 64k tmpfs, saves
 * once, fills the disk and then saves a larger value. The failure must carry the path message and
 * ENOSPC, and the old file and its value must stay.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "MountedTmpfs.h"
#include "SettingsFile.h"
#include "TempFolder.h"
#include "Utf8.h"

namespace quillmere {
namespace {

TEST(SettingsFullDisk, SavingOnAFullDiskKeepsTheOldFileAndSaysSo) {
    // Mounting needs root, so other users skip the test.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    test::TempFolder folder;
    const test::MountedTmpfs disk(folder.Path() / "disk", "64k");
    if (!disk.Error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Error();

    const std::filesystem::path path = folder.Path() / "disk" / "Quillmere.ini";
    TAppOptions options;
    options.LastDoc = std::string(300, 'd');
    // This first save provides the old file that the failed save must keep.
    ASSERT_TRUE(SaveOptions(path, options).Ok());
    const std::string before = test::ReadAll(path);
    disk.Fill();

    options.LastDoc = std::string(4000, 'e');  // larger than what is left, which is nothing
    const Outcome result = SaveOptions(path, options);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Message, "Unable to write to " + quillmere::Utf8FromPath(path));
    // The system's reason comes with it.
    EXPECT_EQ(result.Error, ENOSPC);
    // Explained appends the system's text for Error in parentheses.
    EXPECT_EQ(result.Explained(), result.Message + " (" + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(test::ReadAll(path), before);
    EXPECT_EQ(LoadOptions(path).LastDoc, std::string(300, 'd'));
    // Only the settings file and "filler" may remain on the disk.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "disk")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Quillmere.ini" || name == "filler") << "left behind: " << name;
    }
}

}  // namespace
}  // namespace quillmere
