#include "SkinDownload.h"

#include <functional>

#include <gtest/gtest.h>

#include "SkinServer.h"

namespace {

namespace fs = std::filesystem;
using quillmere::DownloadFile;
using quillmere::DownloadOptions;
using quillmere::test::FolderNames;
using quillmere::test::ReadAll;
using quillmere::test::SkinServer;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

const std::string Body = "QWidget { color: #123456; }\n";

struct FetchCase {
    std::string Name;
    // Sets up the server and returns the address to fetch.
    std::function<std::string(SkinServer&, const fs::path& folder)> Arrange;
    bool Ok;
    std::string Stored = {};  // what the target holds afterwards when Ok
    DownloadOptions Options = {};
    bool Reaches = true;  // whether any request reaches the server
};

const std::vector<FetchCase> FetchCases = {
    {"Body",
     [](SkinServer& s, const fs::path&) { return s.Serve("/a.skn", Body), s.Url("/a.skn"); }, true,
     Body},
    {"EmptyBody",
     [](SkinServer& s, const fs::path&) { return s.Serve("/a.skn", ""), s.Url("/a.skn"); }, true,
     ""},
    {"NamesBeyondAsciiAndBlanksAreSentEncoded",
     [](SkinServer& s, const fs::path&) {
         s.Serve("/skins/海洋 2.skn", Body);
         return s.Url("/skins/海洋 2.skn");
     },
     true, Body},
    {"RedirectToHttp",
     [](SkinServer& s, const fs::path&) {
         s.Redirect("/old.skn", s.Url("/new.skn"));
         s.Serve("/new.skn", Body);
         return s.Url("/old.skn");
     },
     true, Body},
    {"NotFound", [](SkinServer& s, const fs::path&) { return s.Url("/missing.skn"); }, false},
    {"ServerError",
     [](SkinServer& s, const fs::path&) { return s.Fail("/a.skn", 500), s.Url("/a.skn"); }, false},
    {"ConnectionDroppedInTheBody",
     [](SkinServer& s, const fs::path&) { return s.CutOff("/a.skn", Body), s.Url("/a.skn"); },
     false},
    // libcurl measures the speed since the start, so a short first half lets the test end soon.
    {"ServerStallsInTheBody",
     [](SkinServer& s, const fs::path&) { return s.Stall("/a.skn", "QW"), s.Url("/a.skn"); }, false,
     "", DownloadOptions{.LowSpeedTime = std::chrono::seconds(1)}},
    {"RedirectToALocalFileRefused",
     [](SkinServer& s, const fs::path& folder) {
         WriteAll(folder / "secret.txt", "secret");
         s.Redirect("/a.skn", "file://" + (folder / "secret.txt").string());
         return s.Url("/a.skn");
     },
     false},
    {"EndlessRedirects",
     [](SkinServer& s, const fs::path&) { return s.Redirect("/a.skn", "/a.skn"), s.Url("/a.skn"); },
     false},
    {"BodyLargerThanTheLimit",
     [](SkinServer& s, const fs::path&) {
         return s.Serve("/a.skn", std::string(5000, 'x')), s.Url("/a.skn");
     },
     false, "", DownloadOptions{.MaxBytes = 4096}},
    {"SecureSchemeNotAsked",
     [](SkinServer& s, const fs::path&) {
         std::string address = s.Url("/a.skn");
         return address.insert(4, "s");
     },
     false,
     "",
     {},
     false},
    {"AddressWithoutScheme",
     [](SkinServer& s, const fs::path&) { return s.Url("/a.skn").substr(7); },
     false,
     "",
     {},
     false},
    {"AddressInsideOtherText",
     [](SkinServer& s, const fs::path&) { return "see " + s.Url("/a.skn"); },
     false,
     "",
     {},
     false},
    {"NothingListening",
     [](SkinServer&, const fs::path&) {
         std::string address;
         {
             SkinServer gone;
             address = gone.Url("/a.skn");
         }
         return address;
     },
     false,
     "",
     {},
     false},
};

class DownloadFileTest : public ::testing::TestWithParam<FetchCase> {
protected:
    SkinServer FServer;
    TempFolder FFolder;
};

TEST_P(DownloadFileTest, TheTargetChangesOnlyWhenTheWholeBodyArrived) {
    const FetchCase& fetch = GetParam();
    const fs::path skins = FFolder.Path() / "Skins";
    fs::create_directory(skins);
    const std::string address = fetch.Arrange(FServer, FFolder.Path());

    // A new target, and one that holds an older copy.
    const auto fresh = DownloadFile(address, skins / "fresh.skn", fetch.Options);
    WriteAll(skins / "kept.skn", "old");
    const auto again = DownloadFile(address, skins / "kept.skn", fetch.Options);

    EXPECT_EQ(fresh.Ok, fetch.Ok) << fresh.Error;
    EXPECT_EQ(again.Ok, fetch.Ok) << again.Error;
    EXPECT_EQ(fresh.Error.empty(), fetch.Ok);
    if (fetch.Ok) {
        EXPECT_EQ(ReadAll(skins / "fresh.skn"), fetch.Stored);
        EXPECT_EQ(ReadAll(skins / "kept.skn"), fetch.Stored);
        EXPECT_EQ(FolderNames(skins), (std::vector<std::string>{"fresh.skn", "kept.skn"}));
    } else {
        EXPECT_EQ(ReadAll(skins / "kept.skn"), "old");
        // Nothing half-fetched is left behind.
        EXPECT_EQ(FolderNames(skins), std::vector<std::string>{"kept.skn"});
    }
    EXPECT_EQ(FServer.Requests().empty(), !fetch.Reaches);
}

INSTANTIATE_TEST_SUITE_P(Fetches, DownloadFileTest, ::testing::ValuesIn(FetchCases),
                         [](const auto& info) { return info.param.Name; });

TEST(DownloadFileTargetTest, ATargetThatCannotTakeTheFileFails) {
    SkinServer server;
    TempFolder folder;
    server.Serve("/a.skn", Body);
    // No folder to put it in.
    EXPECT_FALSE(DownloadFile(server.Url("/a.skn"), folder.Path() / "missing" / "a.skn").Ok);
    // A folder where the file would go stays a folder.
    fs::create_directories(folder.Path() / "a.skn" / "inside");
    EXPECT_FALSE(DownloadFile(server.Url("/a.skn"), folder.Path() / "a.skn").Ok);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "a.skn" / "inside"));
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.skn"});
}

}  // namespace
