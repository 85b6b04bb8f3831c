/*
 * Tests DownloadFile, which fetches one address into a target file, against a local SkinServer. A
 * table of FetchCases each sets up one server behaviour. Each case downloads twice, once into a
 * new file and once over an existing one, and checks that the target changes, with no partial file
 * left behind, only when the fetch succeeded. Separate tests cover targets that cannot take the
 * file, an Accept hook that refuses the decoded body, a stop token that ends a stalled fetch, and
 * RemoveLeftoverParts clearing partial files named after process numbers.
 */
#include "SkinDownload_p.h"

#include <functional>
#include <stop_token>
#include <thread>

#include <unistd.h>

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

// The reference body is 28 bytes, the total that the PartialContent case's Content-Range relies
// on.
const std::string Body = "QWidget { color: #123456; }\n";
// `Body` and 5000 "x" as gzip compresses them.
const std::string GzipBody(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x0b\x0c\xcf\x4c\x49\x4f\x2d\x51\xa8\x56"
    "\x48\xce\xcf\xc9\x2f\xb2\x52\x50\x36\x34\x32\x36\x31\x35\xb3\x56\xa8\xe5\x02\x00"
    "\x1c\xb0\xf1\x90\x1c\x00\x00\x00",
    48);
// Used only by DecodedBodyLargerThanTheLimit, which expects the download to fail under a 4096-byte
// limit once the body is decoded.
const std::string GzipBomb(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\xda"
    "\x8b\x6f\x0a\x3f\xa0\x00\x00\x00\x00\x80\xb7\x01\x26\xf0\xdb\x00\x88\x13\x00\x00",
    40);

// One row of the parameterised table. It is also what PrintTo names in failure output.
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

// Takes a pointer to one of SkinServer's (path, text) setters, such as &SkinServer::Stall, so a
// single helper configures Serve, CutOff, Stall or Redirect on "/a.skn".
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

// Status, body and headers are captured by value, because the arrangement runs after this helper
// has returned.
Arrangement Answered(int status, std::string body,
                     std::vector<std::pair<std::string, std::string>> headers = {}) {
    return [=](SkinServer& server, const fs::path&) {
        server.Answer("/a.skn", status, body, headers);
        return server.Url("/a.skn");
    };
}

// For addresses that must not reach the server: the server is left with no route.
Arrangement Asking(std::function<std::string(const SkinServer&)> address) {
    return [address](SkinServer& server, const fs::path&) { return address(server); };
}

const std::vector<FetchCase> FetchCases = {
    {.Name = "Body", .Arrange = Answering(&SkinServer::Serve, Body), .Ok = true, .Stored = Body},
    {.Name = "EmptyBody", .Arrange = Answering(&SkinServer::Serve, ""), .Ok = true, .Stored = ""},
    {.Name = "NamesBeyondAsciiAndBlanksAreSentEncoded",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             // The path holds non-ASCII characters and a space. The case succeeds only if the path
             // the server decodes from the request matches this route.
             server.Serve("/skins/海洋 2.skn", Body);
             return server.Url("/skins/海洋 2.skn");
         },
     .Ok = true,
     .Stored = Body},
    {.Name = "RedirectToHttp",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             server.Serve("/new.skn", Body);
             // The redirect target is an absolute URL on the same server.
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
    // Only a complete 200 counts.
    {.Name = "NoContent", .Arrange = Answered(204, ""), .Ok = false},
    {.Name = "NotModified", .Arrange = Answered(304, ""), .Ok = false},
    {.Name = "PartialContent",
     .Arrange = Answered(206, Body.substr(0, 8), {{"Content-Range", "bytes 0-7/28"}}),
     .Ok = false},
    {.Name = "MultipleChoices", .Arrange = Answered(300, Body), .Ok = false},
    {.Name = "BodyLongerThanItsContentLength",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             // Announces Content-Length as Body.size() (28) but sends Body followed by the HTML
             // junk.
             server.Overlong("/a.skn", Body + "<html>junk</html>", Body.size());
             return server.Url("/a.skn");
         },
     .Ok = false},
    {.Name = "GzipBodyIsStoredDecoded",
     .Arrange = Answered(200, GzipBody, {{"Content-Encoding", "gzip"}}),
     .Ok = true,
     .Stored = Body},
    {.Name = "DecodedBodyLargerThanTheLimit",
     .Arrange = Answered(200, GzipBomb, {{"Content-Encoding", "gzip"}}),
     .Ok = false,
     .Options = {.MaxBytes = 4096}},
    // A byte every 50 ms is far below the speed a living transfer keeps up.
    {.Name = "TrickleTripsTheLowSpeedLimit",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             server.Trickle("/a.skn", Body, std::chrono::milliseconds(50));
             return server.Url("/a.skn");
         },
     .Ok = false,
     .Options = {.LowSpeedTime = std::chrono::seconds(1)}},
    // Fast enough for the low-speed limit, and never done.
    {.Name = "DeadlineEndsASteadyTrickle",
     .Arrange =
         [](SkinServer& server, const fs::path&) {
             // At one byte per millisecond, 1<<20 bytes would take about 1049 s. That rate stays
             // well above the 10 B/s low-speed limit, so only the 1.5 s deadline can end it.
             server.Trickle("/a.skn", std::string(1 << 20, 'x'), std::chrono::milliseconds(1));
             return server.Url("/a.skn");
         },
     .Ok = false,
     .Options = {.LowSpeedLimit = 10, .Deadline = std::chrono::milliseconds(1500)}},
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

// gtest prints parameters through PrintTo; only the name is written, because a std::function
// cannot be printed.
void PrintTo(const FetchCase& fetch, std::ostream* out) { *out << fetch.Name; }

// Each parameter gets its own server and temporary folder.
class DownloadFileTest : public ::testing::TestWithParam<FetchCase> {
protected:
    SkinServer FServer;
    TempFolder FFolder;
};

TEST_P(DownloadFileTest, TheTargetChangesOnlyWhenTheWholeBodyArrived) {
    const FetchCase& fetch = GetParam();
    const fs::path skins = FFolder.Path() / "Skins";
    fs::create_directory(skins);
    // The arrangement configures the routes before either fetch, so both fetches see the same
    // server behaviour.
    const std::string address = fetch.Arrange(FServer, FFolder.Path());

    // A new target, and one that holds an older copy.
    const auto fresh = DownloadFile(address, skins / "fresh.skn", fetch.Options);
    WriteAll(skins / "kept.skn", "old");
    const auto again = DownloadFile(address, skins / "kept.skn", fetch.Options);

    EXPECT_EQ(fresh.Ok(), fetch.Ok) << fresh.Message;
    EXPECT_EQ(again.Ok(), fetch.Ok) << again.Message;
    // The message is empty exactly when the fetch succeeded.
    EXPECT_EQ(fresh.Message.empty(), fetch.Ok);
    if (fetch.Ok) {
        EXPECT_EQ(ReadAll(skins / "fresh.skn"), fetch.Stored);
        EXPECT_EQ(ReadAll(skins / "kept.skn"), fetch.Stored);
        // Only the two targets remain, so no temporary part file survives a success.
        EXPECT_EQ(FolderNames(skins), (std::vector<std::string>{"fresh.skn", "kept.skn"}));
    } else {
        EXPECT_EQ(ReadAll(skins / "kept.skn"), "old");
        // Nothing half-fetched is left behind.
        EXPECT_EQ(FolderNames(skins), std::vector<std::string>{"kept.skn"});
    }
    // Reaches is checked through the request log, so a case marked false fails if even one request
    // arrives.
    EXPECT_EQ(FServer.Requests().empty(), !fetch.Reaches);
}

INSTANTIATE_TEST_SUITE_P(Fetches, DownloadFileTest, ::testing::ValuesIn(FetchCases),
                         [](const auto& info) { return info.param.Name; });

TEST(DownloadFileTargetTest, ATargetThatCannotTakeTheFileFails) {
    SkinServer server;
    TempFolder folder;
    server.Serve("/a.skn", Body);
    // No folder to put it in.
    EXPECT_FALSE(DownloadFile(server.Url("/a.skn"), folder.Path() / "missing" / "a.skn").Ok());
    // A folder where the file would go stays a folder.
    fs::create_directories(folder.Path() / "a.skn" / "inside");
    // The target path is an existing directory with content, and writing the file there must fail
    // without removing it.
    EXPECT_FALSE(DownloadFile(server.Url("/a.skn"), folder.Path() / "a.skn").Ok());
    EXPECT_TRUE(fs::is_directory(folder.Path() / "a.skn" / "inside"));
    // Nothing is left beside the folder either.
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.skn"});
}

TEST(DownloadFileAcceptTest, ARefusedBodyLeavesTheTargetAsItWas) {
    SkinServer server;
    TempFolder folder;
    // The body is gzip-encoded, so the Accept hook can be shown to receive the decoded bytes.
    server.Answer("/a.skn", 200, GzipBody, {{"Content-Encoding", "gzip"}});
    WriteAll(folder.Path() / "a.skn", "old");
    std::string judged;
    // Records what it was offered and refuses it.
    const auto refuse = [&judged](std::string_view body) {
        judged = body;
        return false;
    };
    const auto result =
        DownloadFile(server.Url("/a.skn"), folder.Path() / "a.skn", {.Accept = refuse});
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(judged, Body);  // judged as it was sent, decoded
    EXPECT_EQ(ReadAll(folder.Path() / "a.skn"), "old");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.skn"});
    // The same route with an accepting hook; now the decoded body replaces "old".
    const auto accept = [](std::string_view) { return true; };
    EXPECT_TRUE(
        DownloadFile(server.Url("/a.skn"), folder.Path() / "a.skn", {.Accept = accept}).Ok());
    EXPECT_EQ(ReadAll(folder.Path() / "a.skn"), Body);
}

TEST(DownloadFileStopTest, AStopEndsAStalledFetchAndLeavesNothing) {
    SkinServer server;
    TempFolder folder;
    server.Stall("/a.skn", Body);
    WriteAll(folder.Path() / "a.skn", "old");
    std::stop_source stop;
    // The helper thread spins until the server has logged the request and then requests the stop,
    // so the stop arrives while the fetch is blocked in the stalled body.
    std::thread stopper([&server, &stop] {
        // Once the server has the request, the fetch waits on the stalled body.
        while (server.Requests().empty()) std::this_thread::yield();
        stop.request_stop();
    });
    const auto result =
        DownloadFile(server.Url("/a.skn"), folder.Path() / "a.skn", {.Stop = stop.get_token()});
    // Joined before the checks, so that the thread has finished using the server and the stop
    // source.
    stopper.join();
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(ReadAll(folder.Path() / "a.skn"), "old");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"a.skn"});
}

TEST(RemoveLeftoverPartsTest, OnlyThePartsOfProgramsThatAreGoneGo) {
    TempFolder folder;
    // The expected listing shows which names are removed: the part file carrying this process's
    // own number and the one with a number too large for any process. Kept are pid 1's part file,
    // a name with no number, a name with a different suffix and an ordinary file.
    const std::string self = std::to_string(getpid());
    // Process 1 always runs; no process has a number as large as this.
    const std::vector<std::string> names = {".download1-0.part",
                                            ".download" + self + "-3.part",
                                            ".download2147483646-0.part",
                                            ".download-0.part",
                                            "a.skn",
                                            ".download2147483646-0.partial"};
    for (const std::string& name : names) WriteAll(folder.Path() / name, "x");
    quillmere::RemoveLeftoverParts(folder.Path());
    EXPECT_EQ(FolderNames(folder.Path()),
              (std::vector<std::string>{".download-0.part", ".download1-0.part",
                                        ".download2147483646-0.partial", "a.skn"}));
}

}  // namespace
