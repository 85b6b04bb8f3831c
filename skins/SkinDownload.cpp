#include "SkinDownload.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <curl/curl.h>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(char* text) const { curl_free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

// libcurl wants its global set-up done once, before the first handle.
void InitCurlOnce() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

// The new file that the body is written into, beside the target; removed unless kept.
class PartFile final {
public:
    explicit PartFile(const fs::path& target) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // A leading "." keeps a half-fetched file out of every skin listing; a short name fits
        // beside a target whose name is as long as names get.
        const std::string stem = ".download" + std::to_string(getpid());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path path = folder / (stem + "-" + std::to_string(attempt) + ".part");
            FDescriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (FDescriptor >= 0) {
                FPath = path;
                return;
            }
            if (errno != EEXIST) return;
        }
    }
    ~PartFile() {
        if (FDescriptor >= 0) close(FDescriptor);
        if (!FPath.empty()) unlink(FPath.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool IsOpen() const { return FDescriptor >= 0; }

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(FDescriptor, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }

    // Closes the file and renames it over the target.
    bool MoveTo(const fs::path& target) {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        if (fsync(descriptor) != 0 || close(descriptor) != 0) return false;
        if (rename(FPath.c_str(), target.c_str()) != 0) return false;
        FPath.clear();
        return true;
    }

private:
    int FDescriptor = -1;
    fs::path FPath;
};

struct Sink {
    PartFile* File;
    std::uint64_t MaxBytes;
    std::uint64_t Received = 0;
    bool TooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<Sink*>(userData);
    const size_t bytes = size * count;
    sink->Received += bytes;
    if (sink->Received > sink->MaxBytes) {
        sink->TooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    return sink->File->Write(std::string_view(data, bytes)) ? bytes : 0;
}

// The address as libcurl's URL parser reads it, when it is a well-formed http address. Blanks
// and bytes beyond ASCII in it are sent percent-encoded.
CurlUrl ParseHttpAddress(const std::string& address) {
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(),
                             CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) {
        return nullptr;
    }
    char* scheme = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return nullptr;
    const CurlText owned(scheme);
    if (strcasecmp(scheme, "http") != 0) return nullptr;
    return url;
}

}  // namespace

DownloadResult DownloadFile(const std::string& address, const fs::path& target,
                            const DownloadOptions& options) {
    InitCurlOnce();
    const CurlUrl url = ParseHttpAddress(address);
    if (!url) return {false, "not an http address: " + address};
    PartFile part(target);
    if (!part.IsOpen()) return {false, "cannot create a file beside " + target.string()};
    const CurlHandle curl(curl_easy_init());
    if (!curl) return {false, "libcurl could not start"};

    Sink sink{&part, options.MaxBytes};
    char error[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
    // The first request is http (checked above); a redirect may move on to https, never to
    // file:, ftp: or anything else.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options.ConnectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options.LowSpeedTime.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quillmere/1.00");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(handle);
    if (sink.TooLarge) return {false, "the body is larger than the limit"};
    if (code != CURLE_OK) return {false, error[0] != '\0' ? error : curl_easy_strerror(code)};
    if (!part.MoveTo(target)) return {false, "cannot store " + target.string()};
    return {true, {}};
}

}  // namespace quillmere
