#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Outcome.h"

namespace quillmere {

struct DownloadOptions {
    // A transfer slower than LowSpeedLimit bytes a second, on average over LowSpeedTime, has
    // died and fails; a server that trickles a byte now and then trips it.
    std::uint32_t LowSpeedLimit = 256;
    std::chrono::seconds LowSpeedTime{20};
    std::chrono::seconds ConnectTimeout{30};
    // Nothing is fetched for longer than this, however steadily the bytes come.
    std::chrono::milliseconds Deadline{std::chrono::seconds(120)};
    // No skin or skin list is anywhere near this; a body that grows past it, counted after any
    // content encoding is undone, fails.
    std::uint64_t MaxBytes = 16u << 20;
    // Asking for a stop ends the fetch at once, as a failure.
    std::stop_token Stop = {};
    // Judges the whole body before it replaces the target; a body it refuses is a failure.
    std::function<bool(std::string_view body)> Accept = {};
};

// A failed fetch whose reason the user is told in words of the program's own is of its kind: the
// host's name could not be resolved (HostNotFound), or the server answered with a status other
// than 200 (ServerAnswered, the status as Code). A refused connection and a time limit that ran
// out carry ECONNREFUSED and ETIMEDOUT as the outcome's error.

// Fetches the http `address` into `target`. Redirects are followed to http and https only. Only
// a complete "200" answer counts: its body as long as its Content-Length says where it says one
// (the server is asked to close the connection after the answer, so extra bytes show too),
// content encodings undone. The body goes to a new file beside the target, which replaces the
// target only once the whole body has arrived and been accepted: after a failure the target is
// as it was and nothing else is left behind. Proxy settings come from the environment.
Outcome DownloadFile(const std::string& address, const std::filesystem::path& target,
                     const DownloadOptions& options = {});

// Removes the files that fetches into `folder` left behind when their program was killed; the
// files of fetches still running in another live program stay. Called while none of this
// program's fetches runs.
void RemoveLeftoverParts(const std::filesystem::path& folder);

}  // namespace quillmere
