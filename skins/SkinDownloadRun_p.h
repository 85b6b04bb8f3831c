#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "SkinDownload_p.h"

class QThread;

namespace quillmere {

// One press of 下载: fetches the skin list, then the skins it names into the skins folder, on a
// thread of its own so that the window stays alive. The status texts and the end come back as
// signals, in order. Destroying the run stops it at once: the file in flight is abandoned and
// nothing half-fetched stays behind.
class SkinDownloadRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinDownloadRun)

public:
    struct Setup {
        std::filesystem::path ListFile;  // where the downloaded skin list lies meanwhile
        std::filesystem::path SkinDir;
        std::string ListAddress;
        bool Overwrite = false;    // "覆盖本地皮肤": skins already present are fetched again
        bool DownloadAll = false;  // "下载全部皮肤": no cap on what one run tries or fetches
        DownloadOptions Options;   // time limits of every fetch
    };

    explicit SkinDownloadRun(Setup setup);
    ~SkinDownloadRun() override;

    void Start();

signals:
    void Tip(const QString& text);
    void FolderFailed();
    void ListFailed();
    void Finished(int failed, int succeeded);

private:
    void Run(std::stop_token stop);
    void Say(const QString& text);
    bool AskSkinEngine(std::string_view body, const std::stop_token& stop);

    Setup FSetup;
    std::stop_source FStop;
    std::unique_ptr<QThread> FThread;
};

}  // namespace quillmere
