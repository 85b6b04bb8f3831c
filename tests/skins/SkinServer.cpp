/*
 * A loopback HTTP test server built on cpp-httplib whose answers tests program per path. Each
 * setter stores a Route under FMutex, and the single GET handler logs the requested path and
 * answers according to that route's Kind. The server listens on its own thread from construction
 * until destruction. Stalled and trickling responses wait on FStopping, which the destructor
 * signals before stopping the server, so shutdown does not hang on them.
 */
#include "SkinServer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestSystem.h"

namespace quillmere::test {

SkinServer::SkinServer() {
    // The fetches go straight to the loopback server, whatever proxy the machine uses.
    SetEnvironmentValue("no_proxy", "127.0.0.1");
    FServer.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
    // bind_to_any_port picks a free port; a value of zero or below means binding failed.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    if (FPort <= 0) throw std::runtime_error("the test server cannot listen");
    // listen_after_bind blocks until stop(), so it runs on its own thread.
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // Until its loop runs, the server could not be stopped.
    while (!FServer.is_running()) std::this_thread::yield();
}

SkinServer::~SkinServer() {
    {
        // FStopped is set under the lock so that a content provider testing its wait predicate
        // cannot miss it.
        const std::lock_guard lock(FMutex);
        FStopped = true;
    }
    // Waiting providers are woken first, returning false, so that stop() and join() are not held
    // up by a response still in progress.
    FStopping.notify_all();
    FServer.stop();
    FThread.join();
}

std::string SkinServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

void SkinServer::Serve(const std::string& path, const std::string& body) {
    const std::lock_guard lock(FMutex);
    // A later setter for the same path replaces the earlier route.
    FRoutes[path] = {Kind::Serve, 200, body};
}

void SkinServer::Fail(const std::string& path, int status) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Fail, status, {}};
}

void SkinServer::Redirect(const std::string& path, const std::string& location) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Redirect, 302, location};
}

void SkinServer::CutOff(const std::string& path, const std::string& body) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::CutOff, 200, body};
}

void SkinServer::Stall(const std::string& path, const std::string& body) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Stall, 200, body};
}

void SkinServer::Answer(const std::string& path, int status, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& headers) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Answer, status, body, headers};
}

void SkinServer::Overlong(const std::string& path, const std::string& body, std::size_t announced) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Overlong, 200, body, {}, announced};
}

void SkinServer::Trickle(const std::string& path, const std::string& body,
                         std::chrono::milliseconds interval) {
    const std::lock_guard lock(FMutex);
    FRoutes[path] = {Kind::Trickle, 200, body, {}, 0, interval};
}

std::vector<std::string> SkinServer::Requests() const {
    const std::lock_guard lock(FMutex);
    return FRequests;
}

void SkinServer::Answer(const httplib::Request& request, httplib::Response& response) {
    Route route;
    {
        const std::lock_guard lock(FMutex);
        // Every request path is logged, including paths that have no route.
        FRequests.push_back(request.path);
        if (const auto found = FRoutes.find(request.path); found != FRoutes.end()) {
            // The route is copied so the lock is released before the response is built.
            route = found->second;
        }
    }
    response.status = route.Status;
    switch (route.What) {
        case Kind::Serve:
            response.set_content(route.Text, "text/plain");
            break;
        case Kind::Fail:
            break;
        case Kind::Redirect:
            response.set_header("Location", route.Text);
            break;
        case Kind::Answer:
            for (const auto& [name, value] : route.Headers) response.set_header(name, value);
            // Not a text type, so that the server sends the bytes as they are, uncompressed.
            response.set_content(route.Text, "application/octet-stream");
            break;
        case Kind::Overlong: {
            const std::string body = route.Text;
            // Content-Length is the announced size, but the provider writes the whole body in one
            // call whatever the offset, so more bytes than announced go out.
            response.set_content_provider(route.Announced, "application/octet-stream",
                                          [body](size_t, size_t, httplib::DataSink& sink) {
                                              sink.write(body.data(), body.size());
                                              return true;
                                          });
            break;
        }
        case Kind::Trickle: {
            const std::string body = route.Text;
            const auto interval = route.Interval;
            response.set_content_provider(
                body.size(), "application/octet-stream",
                [this, body, interval](size_t offset, size_t, httplib::DataSink& sink) {
                    {
                        std::unique_lock lock(FMutex);
                        // Each call first waits one interval, or returns false at once if the
                        // server is stopping; it then writes the single byte at the current
                        // offset.
                        if (FStopping.wait_for(lock, interval, [this] { return FStopped; })) {
                            return false;
                        }
                    }
                    return sink.write(body.data() + offset, 1);
                });
            break;
        }
        case Kind::CutOff:
        case Kind::Stall: {
            const bool stall = route.What == Kind::Stall;
            const std::string body = route.Text;
            response.set_content_provider(
                body.size(), "text/plain",
                [this, body, stall](size_t offset, size_t, httplib::DataSink& sink) {
                    // The first call writes half the body, for example 14 of the 28 bytes of Body,
                    // or just "Q" of "QW". Any later call ends the response: CutOff at once, Stall
                    // only after the destructor sets FStopped.
                    if (offset == 0) return sink.write(body.data(), body.size() / 2);
                    if (stall) {
                        std::unique_lock lock(FMutex);
                        FStopping.wait(lock, [this] { return FStopped; });
                    }
                    return false;  // the connection is dropped with the body unfinished
                });
            break;
        }
    }
}

}  // namespace quillmere::test
