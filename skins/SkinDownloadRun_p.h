#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "BackgroundJob.h"

#include "SkinDownload_p.h"

namespace quillmere {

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
    void ListFailed();
    void Finished(int failed, int succeeded);
    // Something the run could not go on from (memory running out), with its message.
    void Failed(const QString& message);

private:
    // How the work ended, read on the window's thread once it has.
    enum class Outcome { Stopped, FolderFailed, ListFailed, Finished };

    void Run(const std::stop_token& stop);
    void Ended();
    void Say(const QString& text);
    bool AskSkinEngine(std::string_view body, const std::stop_token& stop);

    Setup FSetup;
    Outcome FOutcome = Outcome::Stopped;
    int FFailed = 0;
    int FSucceeded = 0;
    BackgroundJob FJob;  // uses what is above, so goes after it
};

}  // namespace quillmere
