// A download run whose skin list cannot be fetched says what really happened, naming the host.

#include "SkinDownloadRun_p.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "QStringPrinter.h"
#include "ScopedEnvironment.h"
#include "SkinServer.h"

namespace {

namespace fs = std::filesystem;
using quillmere::test::SkinServer;
using quillmere::test::TempFolder;

// A port on loopback that is bound but takes no connections, so that connecting is refused.
// (The test server's library has started Windows' sockets in this process.)
class RefusingPort final {
public:
#ifdef _WIN32
    using Socket = SOCKET;
    using Length = int;
    // The value socket() returns on failure on each platform, used both to test the result and to
    // skip closing.
    static constexpr Socket NoSocket = INVALID_SOCKET;
    static void Close(Socket socket) { closesocket(socket); }
#else
    using Socket = int;
    using Length = socklen_t;
    static constexpr Socket NoSocket = -1;
    static void Close(Socket socket) { close(socket); }
#endif

    // The address is zero-initialised, so its port is 0 and the system picks a free one, which
    // getsockname reads back. The socket is never put into listening state, so connections to it
    // are refused.
    RefusingPort() : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Length length = sizeof address;
        if (FSocket == NoSocket ||
            bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // Any failed step throws, so a test never runs against port 0.
            throw std::runtime_error("no port to refuse connections on");
        }
        // The port arrives in network byte order.
        FPort = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (FSocket != NoSocket) Close(FSocket);
    }
    // Copying is deleted so the socket is closed exactly once, by the one owner.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return FPort; }

private:
    Socket FSocket;
    int FPort = 0;
};

// One failure case. Arrange prepares the server and returns the list address together with the
// host the failure text must start with, and Reason is the text expected after that host.
struct ListFailure {
    const char* Name;
    // Sets the failure up and gives the list's address and the host the text names.
    std::function<std::pair<std::string, std::string>(SkinServer&)> Arrange;
    QString Reason;  // after the host
};

// The host of every fetch from the test server.
std::string LoopbackHost(const SkinServer& server) {
    return server.Url("").substr(std::string("http://").size());
}

TEST(SkinDownloadRun, AListThatCannotBeFetchedIsExplainedWithItsHost) {
    // Names under .invalid are never resolved; no proxy stands in for the resolver.
    quillmere::test::ScopedEnvironment environment;
    // Both spellings of each proxy variable are unset for the scope of the ScopedEnvironment.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        environment.Unset(name);
    }
    // One refusing port serves the "refused" case. Its lambda captures it by reference, and it
    // lives until the loop ends.
    const RefusingPort refusing;
    const std::vector<ListFailure> failures = {
        {"not resolved",
         [](SkinServer&) {
             return std::pair{std::string("http://skins.quillmere.invalid/skins/skinslist.txt"),
                              std::string("skins.quillmere.invalid")};
         },
         "：找不到这个主机名"},
        {"refused",
         [&refusing](SkinServer&) {
             const std::string host = "127.0.0.1:" + std::to_string(refusing.Port());
             return std::pair{"http://" + host + "/skins/skinslist.txt", host};
         },
         "：连接被拒绝"},
        {"timed out",
         [](SkinServer& server) {
             // The stalled route sends half of its body and then waits until the server shuts
             // down, so with the one-second low-speed window the fetch times out.
             server.Stall("/skins/skinslist.txt", "http://x/a.skn\n");
             return std::pair{server.Url("/skins/skinslist.txt"), LoopbackHost(server)};
         },
         "：连接超时"},
        {"not found",
         [](SkinServer& server) {
             // Fail answers with the given status and no body.
             server.Fail("/skins/skinslist.txt", 404);
             return std::pair{server.Url("/skins/skinslist.txt"), LoopbackHost(server)};
         },
         "：服务器回答 HTTP 404"},
        {"server error",
         [](SkinServer& server) {
             server.Fail("/skins/skinslist.txt", 503);
             return std::pair{server.Url("/skins/skinslist.txt"), LoopbackHost(server)};
         },
         "：服务器回答 HTTP 503"},
    };
    for (const ListFailure& failure : failures) {
        // A fresh server and folder for each case, so routes, request logs and files do not carry
        // over.
        SkinServer server;
        const TempFolder folder;
        const auto [address, host] = failure.Arrange(server);
        quillmere::SkinDownloadRun::Setup setup;
        setup.ListFile = folder.Path() / "UrlListFile.txt";
        setup.SkinDir = folder.Path() / "Skins";
        setup.ListAddress = address;
        // The short low-speed window keeps the timed-out case from taking long.
        setup.Options.LowSpeedTime = std::chrono::seconds(1);
        quillmere::SkinDownloadRun run(setup);
        QSignalSpy failed(&run, &quillmere::SkinDownloadRun::ListFailed);
        run.Start();
        // Waits up to 30 s for ListFailed; the signal's first argument is the failure text.
        ASSERT_TRUE(failed.wait(30000)) << failure.Name;
        EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromStdString(host) + failure.Reason)
            << failure.Name;
    }
}

// A failure that has no words of its own keeps the system's.
TEST(SkinDownloadRun, AnyOtherFailureKeepsTheDownloadsOwnReason) {
    const quillmere::Outcome broken =
        quillmere::Outcome::Failed("the body is larger than the limit");
    // The host is taken from the URL with its port kept, joined by a full-width colon, and
    // followed by the Outcome's own message.
    EXPECT_EQ(quillmere::DownloadFailureText("http://h.example:8080/skins/skinslist.txt", broken),
              "h.example:8080：the body is larger than the limit");
    const quillmere::Outcome unreachable =
        quillmere::Outcome::Failed("connect failed", ENETUNREACH);
    // The user part before "@" is dropped from the host. When the Outcome carries an errno, the
    // system's strerror text follows in parentheses.
    EXPECT_EQ(quillmere::DownloadFailureText("http://user@h.example/list", unreachable),
              QString("h.example：connect failed (%1)").arg(strerror(ENETUNREACH)));
}

}  // namespace
