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

// Arrangements: each sets the server up and gives the address to fetch.
using Arrangement = std::function<std::string(SkinServer&, const fs::path& folder)>;

Arrangement Answering(void (SkinServer::*answer)(const std::string&, const std::string&),
                      std::string text) {
    return [answer, text](SkinServer& server, const fs::path&) {
        (server.*answer)("/a.skn", text);
        return server.Url("/a.skn");
    };
}

Arrangement Failing(int status) {
    return [status](SkinServer& server, const fs::path&) {
        server.Fail("/a.skn", status);
        return server.Url("/a.skn");
    };
}

Arrangement Asking(std::function<std::string(const SkinServer&)> address) {
    return [address](SkinServer& server, const fs::path&) { return address(server); };
}

const std::vector<FetchCase> FetchCases = {
    {.Name = "Body", .Arrange = Answering(&SkinServer::Serve, Body), .Ok = true, .Stored = Body},
    {.Name = "EmptyBody", .Arrange = Answering(&SkinServer::Serve, ""), .Ok = true, .Stored = ""},
    {.Name = "NamesBeyondAsciiAndBlanksAreSentEncoded",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             server.Serve("/skins/海洋 2.skn", Body);
             return server.Url("/skins/海洋 2.skn");
         },
     .Ok = true,
     .Stored = Body},
    {.Name = "RedirectToHttp",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             server.Serve("/new.skn", Body);
             server.Redirect("/a.skn", server.Url("/new.skn"));
             return server.Url("/a.skn");
         },
     .Ok = true,
     .Stored = Body},
    {.Name = "NotFound", .Arrange = Failing(404), .Ok = false},
    {.Name = "ServerError", .Arrange = Failing(500), .Ok = false},
    {.Name = "ConnectionDroppedInTheBody",
     .Arrange = Answering(&SkinServer::CutOff, Body),
     .Ok = false},
    // libcurl measures the speed since the start, so a short first half lets the test end soon.
    {.Name = "ServerStallsInTheBody",
     .Arrange = Answering(&SkinServer::Stall, "QW"),
     .Ok = false,
     .Options = {.LowSpeedTime = std::chrono::seconds(1)}},
    {.Name = "RedirectToALocalFileRefused",
     .Arrange =
         [](SkinServer& server, const fs::path& folder) {
             WriteAll(folder / "secret.txt", "secret");
             server.Redirect("/a.skn", "file://" + (folder / "secret.txt").string());
             return server.Url("/a.skn");
         },
     .Ok = false},
    {.Name = "EndlessRedirects",
     .Arrange = Answering(&SkinServer::Redirect, "/a.skn"),
     .Ok = false},
    {.Name = "BodyLargerThanTheLimit",
     .Arrange = Answering(&SkinServer::Serve, std::string(5000, 'x')),
     .Ok = false,
     .Options = {.MaxBytes = 4096}},
    {.Name = "SecureSchemeNotAsked",
     .Arrange =
         Asking([](const SkinServer& server) { return server.Url("/a.skn").insert(4, "s"); }),
     .Ok = false,
     .Reaches = false},
    {.Name = "AddressWithoutScheme",
     .Arrange = Asking([](const SkinServer& server) { return server.Url("/a.skn").substr(7); }),
     .Ok = false,
     .Reaches = false},
    {.Name = "AddressInsideOtherText",
     .Arrange = Asking([](const SkinServer& server) { return "see " + server.Url("/a.skn"); }),
     .Ok = false,
     .Reaches = false},
    {.Name = "NothingListening",
     .Arrange = Asking([](const SkinServer&) { return SkinServer().Url("/a.skn"); }),
     .Ok = false,
     .Reaches = false},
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
