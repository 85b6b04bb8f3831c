#pragma once

#include <filesystem>
#include <memory>

#include <QDialog>
#include <QString>

#include "SkinManagerFolders.h"

class QListWidgetItem;

namespace quillmere {
class TSkinData;
class SkinDownloadRun;
}  // namespace quillmere

namespace Ui {
class TSkinsDownForm;
}

// The last word of a status text, by outcome: [false] "失败", [true] "成功".
extern const QString ResultWords[2];

// The skin list's address on the skin server, fixed when the program is built.
QString SkinServerListAddress();

// The skin manager: lists the skin files of the skins folders, applies one the moment it is
// chosen, deletes skin files, and downloads skins from the skin server.
class TSkinsDownForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinsDownForm)

public:
    // `skinData` is the application's skin engine, borrowed for the dialog's life.
    TSkinsDownForm(const SkinFolders& folders, quillmere::TSkinData& skinData,
                   QWidget* parent = nullptr, const QString& listAddress = SkinServerListAddress());
    ~TSkinsDownForm() override;

    // The last skin applied from the list since the list was last filled; empty when none.
    const QString& SkinFile() const { return FSkinFile; }

    void RefreshSkinList();
    void ShowTip(const QString& text);

    void ListBoxClick();
    void DownBtClick();
    void RefleshBtClick();
    void DeleteBtClick();
    void ClosebtClick();

    // Esc, the close box and 关闭 end a download run first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // The path of a listed file, as the file system knows it; empty for a name that is no bare
    // name (which no listing gives).
    static std::filesystem::path EntryPath(const QListWidgetItem* item);
    void EndRun();
    // The second status line: what really happened when the first says that something failed.
    void ShowReason(const QString& text);

    std::unique_ptr<Ui::TSkinsDownForm> FUi;
    QString FListFile;
    QString FSharedSkinDir;  // empty, or ends with "/"
    QString FListAddress;
    QString FSkinDir;  // always ends with "/"
    QString FSkinFile;
    quillmere::TSkinData* FSkinData;
    std::unique_ptr<quillmere::SkinDownloadRun> FRun;
};

// Shows the skin manager modally over `owner` and returns the path of the last skin applied since
// its list was last filled, or the empty string.
QString ShowSkinManager(quillmere::TSkinData& skinData, QWidget* owner, const SkinFolders& folders);
