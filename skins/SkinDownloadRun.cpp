#include "SkinDownloadRun_p.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include <QByteArray>
#include <QUrl>

#include "FileBytes.h"
#include "Outcome.h"
#include "SkinData.h"
#include "SkinFolder.h"
#include "SkinList.h"
#include "SkinSheet.h"
#include "SkinsDown.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The most skins one run fetches while "下载全部皮肤" is off: it stops after the one that makes
// the count pass this.
constexpr int RunCap = 10;
// The most skins one run tries while "下载全部皮肤" is off, failures included: the list comes from
// the network, and without this a list of failing lines costs one request (and up to a fetch's
// time limits) per line. Four times the cap still fills the cap when most of the list fails (up to
// 29 failures among the first 40 lines), and a run of failures that long says the list or its
// server is broken.
constexpr int RunAttemptCap = 4 * RunCap;

// A status line holds a few dozen characters; a name or address from the list may be far longer.
constexpr qsizetype MaxShown = 300;

QString Shown(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (shown.size() > MaxShown) {
        shown = shown.left(MaxShown / 2) + QStringLiteral("…") + shown.right(MaxShown / 2);
    }
    return shown;
}

// The host (and port, where the address names one) that an address asks.
QString HostOf(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    QString host = url.host();
    if (url.port() != -1) host += QLatin1Char(':') + QString::number(url.port());
    return host.isEmpty() ? Shown(address) : Shown(host.toStdString());
}

// The contents of the installed skins, each as long as a skin may be.
std::vector<std::string> ReadSheets(const fs::path& folder) {
    std::vector<std::string> sheets;
    if (folder.empty()) return sheets;
    for (const std::string& name : ListFolderFiles(folder, ".skn")) {
        if (Expected<std::string> sheet = ReadBoundedFile(folder / name, SkinFileMaxBytes)) {
            sheets.push_back(std::move(*sheet));
        }
    }
    return sheets;
}

// A plain file or what a link leads to; a folder is no file.
bool FileExists(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

}  // namespace

QString DownloadFailureText(const std::string& address, const Outcome& outcome) {
    const QString host = HostOf(address);
    switch (outcome.Status) {
        case Outcome::Kind::HostNotFound:
            return host + QStringLiteral("：找不到这个主机名");
        case Outcome::Kind::ServerAnswered:
            return host + QStringLiteral("：服务器回答 HTTP ") + QString::number(outcome.Code);
        default:
            break;
    }
    if (outcome.Error == ECONNREFUSED) return host + QStringLiteral("：连接被拒绝");
    if (outcome.Error == ETIMEDOUT) return host + QStringLiteral("：连接超时");
    return host + QStringLiteral("：") + Shown(outcome.Explained());
}

SkinDownloadRun::SkinDownloadRun(Setup setup) : FSetup(std::move(setup)) {
    connect(&FJob, &BackgroundJob::Finished, this, &SkinDownloadRun::Ended);
    connect(&FJob, &BackgroundJob::Failed, this, [this](const std::exception_ptr& failure) {
        emit Failed(
            QString::fromStdString(FailureText(failure, "内存不足，下载没有完成。", "未知错误")));
    });
}

SkinDownloadRun::~SkinDownloadRun() = default;

void SkinDownloadRun::Start() {
    auto work = std::make_shared<Work>();
    work->FSetup = FSetup;
    FJob.Start([this, work](const BackgroundJob::Link& link) { work->Run(this, link); });
    FWork = std::move(work);
}

void SkinDownloadRun::Ended() {
    const Work& work = *FWork;
    switch (work.FEnd) {
        case RunEnd::FolderFailed:
            emit FolderFailed();
            break;
        case RunEnd::ListFailed:
            emit ListFailed(work.FListFailure);
            break;
        case RunEnd::Finished:
            emit Finished(work.FFailed, work.FSucceeded);
            break;
        case RunEnd::Stopped:
            break;
    }
}

bool SkinDownloadRun::Work::AskSkinEngine(std::string_view body, const BackgroundJob::Link& link) {
    if (body.empty() || body.size() > SkinFileMaxBytes) return false;
    // The skin engine judges on the thread of the windows; this thread waits for the verdict,
    // or for a stop.
    struct Verdict {
        std::mutex Mutex;
        std::condition_variable_any Given;
        std::optional<bool> Accepted;
    };
    auto verdict = std::make_shared<Verdict>();
    QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    link.Post([verdict, bytes] {
        const bool accepted = IsAcceptableSkin(bytes);
        {
            const std::lock_guard lock(verdict->Mutex);
            verdict->Accepted = accepted;
        }
        verdict->Given.notify_all();
    });
    std::unique_lock lock(verdict->Mutex);
    verdict->Given.wait(lock, link.Stop(), [&verdict] { return verdict->Accepted.has_value(); });
    return verdict->Accepted.value_or(false);
}

// Fetches one skin into the skins folder. A skin that is there already gives way only to one the
// skin engine takes; one that is byte for byte an installed skin is not stored, and a copy of the
// installed skin of its name goes, so that the installed one shows.
bool SkinDownloadRun::Work::FetchSkin(const std::string& address, const std::string& name,
                                      bool present, const DownloadOptions& options,
                                      const BackgroundJob::Link& link) {
    const fs::path target = FSetup.SkinDir / name;
    DownloadOptions skinOptions = options;
    std::optional<bool> installed;  // set when the body is an installed skin: of this name?
    if (present || !FBundledSheets.empty()) {
        skinOptions.Accept = [&](std::string_view body) {
            if (std::find(FBundledSheets.begin(), FBundledSheets.end(), body) !=
                FBundledSheets.end()) {
                installed = ReadBoundedFile(FSetup.BundledSkinDir / name, SkinFileMaxBytes) ==
                            std::string(body);
                return false;
            }
            return !present || AskSkinEngine(body, link);
        };
    }
    if (DownloadFile(address, target, skinOptions).Ok()) return true;
    if (!installed) return false;
    std::error_code error;
    if (present && *installed) fs::remove(target, error);
    return true;
}

void SkinDownloadRun::Work::Run(SkinDownloadRun* run, const BackgroundJob::Link& link) {
    const std::stop_token stop = link.Stop();
    // A status text reaches the run's window only while the run is current.
    const auto say = [run, &link](const QString& text) {
        link.Post([run, text] { emit run->Tip(text); });
    };
    std::error_code error;
    fs::create_directories(FSetup.SkinDir, error);
    if (!fs::is_directory(FSetup.SkinDir, error)) {
        FEnd = RunEnd::FolderFailed;
        return;
    }
    // What a killed run left behind goes now.
    RemoveLeftoverParts(FSetup.SkinDir);
    RemoveLeftoverParts(FSetup.ListFile.parent_path());

    DownloadOptions options = FSetup.Options;
    options.Stop = stop;
    options.MaxBytes = SkinFileMaxBytes;
    options.Accept = nullptr;
    say(QStringLiteral("正在下载皮肤网址列表..."));
    const fs::path& listFile = FSetup.ListFile;
    if (const quillmere::Outcome list = DownloadFile(FSetup.ListAddress, listFile, options);
        !list.Ok()) {
        FListFailure = DownloadFailureText(FSetup.ListAddress, list);
        FEnd = RunEnd::ListFailed;
        return;
    }
    say(QStringLiteral("下载皮肤网址列表 ") + ResultWords[true] + QStringLiteral("！"));

    const std::string listText = ReadBoundedFile(listFile, SkinFileMaxBytes).value_or("");
    FBundledSheets = ReadSheets(FSetup.BundledSkinDir);
    int succeeded = 0;
    int failed = 0;
    for (const std::string& address : SkinAddresses(listText)) {
        if (stop.stop_requested()) break;
        const std::string name = SkinFileName(address);
        // A name that could lead out of the skins folder is never fetched; it counts as failed.
        const bool plain = IsPlainFileName(name);
        const fs::path target = FSetup.SkinDir / name;
        const bool present = plain && FileExists(target);
        const bool bundled =
            plain && !FSetup.BundledSkinDir.empty() && FileExists(FSetup.BundledSkinDir / name);
        if ((present || bundled) && !FSetup.Overwrite) continue;
        say(QStringLiteral("正在下载") + Shown(name) + QStringLiteral("..."));
        const bool fetched = plain && FetchSkin(address, name, present, options, link);
        if (stop.stop_requested()) break;
        ++(fetched ? succeeded : failed);
        say(QStringLiteral("下载") + Shown(address) + ResultWords[fetched]);
        if (!FSetup.DownloadAll && (succeeded > RunCap || failed + succeeded >= RunAttemptCap)) {
            break;
        }
    }
    fs::remove(listFile, error);
    FFailed = failed;
    FSucceeded = succeeded;
    FEnd = RunEnd::Finished;
}

}  // namespace quillmere
