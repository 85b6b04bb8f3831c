#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "BackgroundJob.h"

#include "SkinDownload_p.h"

namespace quillmere {

// The second status line after a skin list that could not be fetched from `address`: the host
// it asked and what happened, "skins.example：找不到这个主机名".
QString DownloadFailureText(const std::string& address, const Outcome& outcome);

// One press of 下载: fetches the skin list, then the skins it names into the skins folder, as a
// background job so that the window stays alive. The status texts and the end come back as
// signals, in order, on the window's thread. Destroying the run stops it at once: the file in
// flight is abandoned and nothing half-fetched stays behind.
class SkinDownloadRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinDownloadRun)

public:
    struct Setup {
        std::filesystem::path ListFile;  // where the downloaded skin list lies meanwhile
        std::filesystem::path SkinDir;
        // The skins installed with the program; empty when there are none. A skin that is byte
        // for byte one of them is not stored: a copy would hide the installed skin and its
        // updates. One of their names counts as present.
        std::filesystem::path BundledSkinDir;
        std::string ListAddress;
        bool Overwrite = false;    // "覆盖本地皮肤": skins already present are fetched again
        bool DownloadAll = false;  // "下载全部皮肤": no cap on the skins one run fetches
        DownloadOptions Options;   // time limits of every fetch
    };

    explicit SkinDownloadRun(Setup setup);
    ~SkinDownloadRun() override;

    // A thread that cannot be had throws std::system_error here.
    void Start();

signals:
    void Tip(const QString& text);
    void FolderFailed();
    // The skin list could not be fetched: what happened, in a few words that name the host.
    void ListFailed(const QString& reason);
    void Finished(int failed, int succeeded);
    // Something the run could not go on from (memory running out), with its message.
    void Failed(const QString& message);

private:
    // How the work ended, read on the window's thread once it has.
    enum class RunEnd { Stopped, FolderFailed, ListFailed, Finished };

    // What one run works on and makes, owned by the run's thread: a run abandoned by the window
    // finishes with it on its own.
    struct Work {
        Setup FSetup;
        RunEnd FEnd = RunEnd::Stopped;
        QString FListFailure;
        std::vector<std::string> FBundledSheets;  // the contents of the installed skins
        int FFailed = 0;
        int FSucceeded = 0;

        void Run(SkinDownloadRun* run, const BackgroundJob::Link& link);
        bool AskSkinEngine(std::string_view body, const BackgroundJob::Link& link);
        bool FetchSkin(const std::string& address, const std::string& name, bool present,
                       const DownloadOptions& options, const BackgroundJob::Link& link);
    };

    void Ended();

    Setup FSetup;
    std::shared_ptr<Work> FWork;  // the current run's
    BackgroundJob FJob;
};

}  // namespace quillmere
