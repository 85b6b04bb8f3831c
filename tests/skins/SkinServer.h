#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "TempFolder.h"

namespace quillmere::test {

// A real HTTP server on 127.0.0.1 with a port the system picks, answering GET requests as the
// test sets up, faults included. It stops when it goes out of scope.
class SkinServer final {
public:
    SkinServer();
    ~SkinServer();
    SkinServer(const SkinServer&) = delete;
    SkinServer& operator=(const SkinServer&) = delete;

    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(std::string_view path) const;

    // 200 with `body`.
    void Serve(const std::string& path, const std::string& body);
    // Only the status line and no body.
    void Fail(const std::string& path, int status);
    // 302 to `location`.
    void Redirect(const std::string& path, const std::string& location);
    // Promises `body` whole, sends its first half and then drops the connection.
    void CutOff(const std::string& path, const std::string& body);
    // Promises `body` whole, sends its first half and then nothing more until the server stops.
    void Stall(const std::string& path, const std::string& body);
    // `status` with `body` and the given header lines, as they stand.
    void Answer(const std::string& path, int status, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {});
    // 200 with a Content-Length of `announced`, followed by all of `body`.
    void Overlong(const std::string& path, const std::string& body, std::size_t announced);
    // 200 that promises `body` whole and sends one byte of it every `interval`.
    void Trickle(const std::string& path, const std::string& body,
                 std::chrono::milliseconds interval);

    // The paths asked for so far, in order, as the server decoded them.
    std::vector<std::string> Requests() const;

private:
    enum class Kind { Serve, Fail, Redirect, CutOff, Stall, Answer, Overlong, Trickle };
    struct Route {
        Kind What = Kind::Fail;
        int Status = 404;
        std::string Text;
        std::vector<std::pair<std::string, std::string>> Headers = {};
        std::size_t Announced = 0;
        std::chrono::milliseconds Interval{0};
    };

    void Answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FMutex;
    std::condition_variable FStopping;
    bool FStopped = false;
    std::map<std::string, Route> FRoutes;
    std::vector<std::string> FRequests;
};

}  // namespace quillmere::test
