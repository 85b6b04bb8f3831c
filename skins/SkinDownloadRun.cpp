#include "SkinDownloadRun_p.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include <QByteArray>
#include <QFile>

#include "FileBytes.h"
#include "SkinData.h"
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
    QString shown = QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (shown.size() > MaxShown) {
        shown = shown.left(MaxShown / 2) + QStringLiteral("…") + shown.right(MaxShown / 2);
    }
    return shown;
}

// A plain file or what a link leads to; a folder is no file.
bool FileExists(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

}  // namespace

SkinDownloadRun::SkinDownloadRun(Setup setup) : FSetup(std::move(setup)) {
    connect(&FJob, &BackgroundJob::Finished, this, &SkinDownloadRun::Ended);
    connect(&FJob, &BackgroundJob::Failed, this, [this](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            emit Failed(QStringLiteral("内存不足，下载没有完成。"));
        } catch (const std::exception& error) {
            emit Failed(QString::fromUtf8(error.what()));
        } catch (...) {
            emit Failed(QStringLiteral("未知错误"));
        }
    });
}

SkinDownloadRun::~SkinDownloadRun() = default;

void SkinDownloadRun::Start() {
    FOutcome = Outcome::Stopped;
    FJob.Start([this](std::stop_token stop) { Run(stop); });
}

void SkinDownloadRun::Ended() {
    switch (FOutcome) {
        case Outcome::FolderFailed:
            emit FolderFailed();
            break;
        case Outcome::ListFailed:
            emit ListFailed();
            break;
        case Outcome::Finished:
            emit Finished(FFailed, FSucceeded);
            break;
        case Outcome::Stopped:
            break;
    }
}

void SkinDownloadRun::Say(const QString& text) { emit Tip(text); }

bool SkinDownloadRun::AskSkinEngine(std::string_view body, const std::stop_token& stop) {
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
    QMetaObject::invokeMethod(
        this,
        [verdict, bytes] {
            const bool accepted = IsAcceptableSkin(bytes);
            {
                const std::lock_guard lock(verdict->Mutex);
                verdict->Accepted = accepted;
            }
            verdict->Given.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(verdict->Mutex);
    verdict->Given.wait(lock, stop, [&verdict] { return verdict->Accepted.has_value(); });
    return verdict->Accepted.value_or(false);
}

void SkinDownloadRun::Run(const std::stop_token& stop) {
    std::error_code error;
    fs::create_directories(FSetup.SkinDir, error);
    if (!fs::is_directory(FSetup.SkinDir, error)) {
        FOutcome = Outcome::FolderFailed;
        return;
    }
    // What a killed run left behind goes now.
    RemoveLeftoverParts(FSetup.SkinDir);
    RemoveLeftoverParts(FSetup.ListFile.parent_path());

    DownloadOptions options = FSetup.Options;
    options.Stop = stop;
    options.MaxBytes = SkinFileMaxBytes;
    options.Accept = nullptr;
    Say(QStringLiteral("正在下载皮肤网址列表..."));
    const fs::path& listFile = FSetup.ListFile;
    if (!DownloadFile(FSetup.ListAddress, listFile, options).Ok) {
        FOutcome = Outcome::ListFailed;
        return;
    }
    Say(QStringLiteral("下载皮肤网址列表 ") + ResultWords[true] + QStringLiteral("！"));

    const std::string listText = ReadBoundedFile(listFile, SkinFileMaxBytes).value_or("");
    int succeeded = 0;
    int failed = 0;
    for (const std::string& address : SkinAddresses(listText)) {
        if (stop.stop_requested()) break;
        const std::string name = SkinFileName(address);
        // A name that could lead out of the skins folder is never fetched; it counts as failed.
        const bool plain = IsPlainFileName(name);
        const fs::path target = FSetup.SkinDir / name;
        const bool present = plain && FileExists(target);
        if (present && !FSetup.Overwrite) continue;
        Say(QStringLiteral("正在下载") + Shown(name) + QStringLiteral("..."));
        bool fetched = false;
        if (plain) {
            DownloadOptions skinOptions = options;
            // A skin that is there already gives way only to one the skin engine takes.
            if (present) {
                skinOptions.Accept = [this, &stop](std::string_view body) {
                    return AskSkinEngine(body, stop);
                };
            }
            fetched = DownloadFile(address, target, skinOptions).Ok;
        }
        if (stop.stop_requested()) break;
        ++(fetched ? succeeded : failed);
        Say(QStringLiteral("下载") + Shown(address) + ResultWords[fetched]);
        if (!FSetup.DownloadAll && (succeeded > RunCap || failed + succeeded >= RunAttemptCap)) {
            break;
        }
    }
    fs::remove(listFile, error);
    FFailed = failed;
    FSucceeded = succeeded;
    FOutcome = Outcome::Finished;
}

}  // namespace quillmere
