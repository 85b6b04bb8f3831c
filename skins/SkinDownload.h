#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quillmere {

struct DownloadOptions {
    // A transfer that moves less than one byte a second for this long has died and fails.
    std::chrono::seconds LowSpeedTime{30};
    std::chrono::seconds ConnectTimeout{30};
    // No skin or skin list is anywhere near this; a body that grows past it fails.
    std::uint64_t MaxBytes = 16u << 20;
};

struct DownloadResult {
    bool Ok = false;
    std::string Error;  // why it failed; empty on success
};

// Fetches the http `address` into `target`. Redirects are followed to http and https only, and
// an HTTP status of 400 or more is a failure. Proxy settings come from the environment. The body
// goes to a new file beside the target, which replaces the target only once the whole body has
// arrived: after a failure the target is as it was and nothing else is left behind.
DownloadResult DownloadFile(const std::string& address, const std::filesystem::path& target,
                            const DownloadOptions& options = {});

}  // namespace quillmere
