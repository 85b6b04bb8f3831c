#include "SkinDownload_p.h"

#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>

#include <strings.h>

#include <curl/curl.h>

#include "FileBytes.h"
#include "Processes.h"
#include "Version.h"

#ifdef _WIN32
#include "WindowsSystem.h"
#endif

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

// The new file that the body is written into, beside the target; removed unless committed. A
// leading "." keeps a half-fetched file out of every skin listing; a short name fits beside a
// target whose name is as long as names get; RemoveLeftoverParts knows the name by its form.
const FileReplacement::Style PartFile{".download", ".part", false, 0644};

struct Sink {
    CURL* Handle = nullptr;
    FileReplacement* File = nullptr;
    std::uint64_t MaxBytes = 0;
    std::uint64_t Received = 0;
    bool TooLarge = false;
    bool NotOk = false;
    std::string* Body = nullptr;  // the body as well, when it is to be judged
    // The Content-Length of the answer last begun, when it gave one; -2 when it gave a broken one.
    std::int64_t ContentLength = -1;
};

long ResponseCode(CURL* handle) {
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<Sink*>(userData);
    const size_t bytes = size * count;
    const long code = ResponseCode(sink->Handle);
    // The body of a redirect that is followed is dropped; any other answer but 200 has failed.
    if (code >= 300 && code < 400) return bytes;
    if (code != 200) {
        sink->NotOk = true;
        return 0;
    }
    sink->Received += bytes;
    if (sink->Received > sink->MaxBytes) {
        sink->TooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    if (sink->Body != nullptr) sink->Body->append(data, bytes);
    return sink->File->Write(std::string_view(data, bytes)) ? bytes : 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// libcurl is told to read every answer until the server closes the connection, so that a body
// longer than its Content-Length shows; the header is kept here to compare.
size_t ReadHeader(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<Sink*>(userData);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (StartsWithNoCase(line, "HTTP/")) {
        sink->ContentLength = -1;  // a new answer: a redirect, or the last one
    } else if (StartsWithNoCase(line, "content-length:")) {
        line.remove_prefix(15);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
            line.remove_suffix(1);
        std::int64_t length = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), length);
        const bool valid = error == std::errc() && end == line.data() + line.size() && length >= 0;
        if (!valid || (sink->ContentLength >= 0 && sink->ContentLength != length)) {
            sink->ContentLength = -2;
        } else if (sink->ContentLength != -2) {
            sink->ContentLength = length;
        }
    }
    return bytes;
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

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Runs the transfer of `handle` to its end, or until a stop is asked for; the outcome as
// curl_easy_perform would give it, or nullopt after a stop.
std::optional<CURLcode> Perform(CURL* handle, const std::stop_token& stop) {
    const CurlMulti multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_FAILED_INIT;
    std::optional<CURLcode> outcome;
    {
        // A stop asked for from another thread wakes the wait below at once.
        const std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
        int running = 1;
        while (!stop.stop_requested()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                outcome = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                CURLMsg* message = curl_multi_info_read(multi.get(), &left);
                outcome = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                             : CURLE_FAILED_INIT;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                outcome = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
    return outcome;
}

// A transfer that failed, with the system's reason where there is one: a host name that cannot
// be resolved, the error of the last connection tried, or a time limit that ran out.
Outcome TransferFailure(CURL* handle, CURLcode code, const char* error) {
    std::string message = error[0] != '\0' ? error : curl_easy_strerror(code);
    if (code == CURLE_COULDNT_RESOLVE_HOST) {
        char* address = nullptr;  // the one asked last, after any redirect
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address);
        return Outcome::Of(
            Outcome::Kind::HostNotFound,
            "cannot resolve the host " + std::string(address != nullptr ? address : ""));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) return Outcome::Failed(message, ETIMEDOUT);
    long systemError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &systemError);
#ifdef _WIN32
    // Windows gives its sockets' own codes (WSAECONNREFUSED); the reasons are told in errno's.
    if (systemError != 0)
        systemError = ErrnoFromWindowsError(static_cast<unsigned long>(systemError));
#endif
    return Outcome::Failed(message, static_cast<int>(systemError));
}

std::optional<int> ProcessOfPart(std::string_view name) {
    constexpr std::string_view Prefix = ".download";
    if (name.substr(0, Prefix.size()) != Prefix || name.size() < 5 ||
        name.substr(name.size() - 5) != ".part") {
        return std::nullopt;
    }
    name.remove_prefix(Prefix.size());
    int process = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), process);
    if (error != std::errc() || end == name.data() || *end != '-' || process <= 0) {
        return std::nullopt;
    }
    return process;
}

}  // namespace

Outcome DownloadFile(const std::string& address, const fs::path& target,
                     const DownloadOptions& options) {
    InitCurlOnce();
    const CurlUrl url = ParseHttpAddress(address);
    if (!url) return Outcome::Failed("not an http address: " + address);
    FileReplacement part(target, PartFile);
    if (!part.Ok()) return Outcome::Failed("cannot create a file beside " + target.string());
    const CurlHandle curl(curl_easy_init());
    if (!curl) return Outcome::Failed("libcurl could not start");
    CURL* handle = curl.get();

    std::string body;
    Sink sink{handle, &part, options.MaxBytes};
    if (options.Accept) sink.Body = &body;
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Connection: close"), &curl_slist_free_all);
    curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
    // The first request is http (checked above); a redirect may move on to https, never to
    // file:, ftp: or anything else.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl undoes
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options.ConnectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.Deadline.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.LowSpeedLimit));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options.LowSpeedTime.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const std::string userAgent = std::string("Quillmere/") + Version;
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    const std::optional<CURLcode> code = Perform(handle, options.Stop);
    if (!code) return Outcome::Of(Outcome::Kind::Stopped, "stopped");
    if (sink.TooLarge) return Outcome::Failed("the body is larger than the limit");
    const long status = ResponseCode(handle);
    if (sink.NotOk || (*code == CURLE_OK && status != 200)) {
        return Outcome::Of(Outcome::Kind::ServerAnswered,
                           "the server answered " + std::to_string(status), 0, status);
    }
    if (*code != CURLE_OK) return TransferFailure(handle, *code, error);
    curl_off_t raw = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &raw);
    if (sink.ContentLength == -2) return Outcome::Failed("the answer's Content-Length is broken");
    if (sink.ContentLength >= 0 && raw != sink.ContentLength) {
        return Outcome::Failed("the body's length differs from its Content-Length");
    }
    if (options.Accept && !options.Accept(body)) return Outcome::Failed("the body was refused");
    if (!part.Commit()) return Outcome::Failed("cannot store " + target.string());
    return Outcome::Done();
}

void RemoveLeftoverParts(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::optional<int> process = ProcessOfPart(entry->path().filename().string());
        if (!process) continue;
        // A process that no longer runs cannot finish its fetch; this one calls here only while
        // none of its own fetches runs.
        if (*process == CurrentProcessId() || ProcessIsGone(*process)) {
            std::error_code removeError;
            fs::remove(entry->path(), removeError);
        }
    }
}

}  // namespace quillmere
