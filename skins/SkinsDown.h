#pragma once

#include <memory>

#include <QDialog>
#include <QString>

namespace quillmere {
class SkinData;
}

namespace Ui {
class TSkinsDownForm;
}

// The last word of a status text, by outcome: [false] "失败", [true] "成功".
extern const QString ResultWords[2];

// The skin list's address on the skin server, fixed when the program is built.
QString SkinServerListAddress();

// The folders the skin manager works in.
struct SkinFolders {
    QString SkinDir;        // the user's skins: listed, deleted and downloaded into
    QString ListFile;       // where a download run keeps the skin list while it runs
    QString SharedSkinDir;  // installed with the program: listed and applied only; may be empty
};

// The skin manager: lists the skin files of the skins folders, applies one the moment it is
// chosen, deletes skin files, and downloads skins from the skin server.
class TSkinsDownForm final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinsDownForm)

public:
    // `skinData` is the application's skin engine, borrowed for the dialog's life.
    TSkinsDownForm(const SkinFolders& folders, quillmere::SkinData& skinData,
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

private:
    void FormCreate();
    QString EntryPath(const QString& entry) const;
    QString SkinPath(const QString& entry) const;

    std::unique_ptr<Ui::TSkinsDownForm> FUi;
    QString FListFile;
    QString FSharedSkinDir;  // empty, or ends with "/"
    QString FListAddress;
    QString FSkinDir;  // always ends with "/"
    QString FSkinFile;
    quillmere::SkinData* FSkinData;
};

// Shows the skin manager modally over `owner` and returns the path of the last skin applied since
// its list was last filled, or the empty string.
QString ShowSkinManager(quillmere::SkinData& skinData, QWidget* owner, const SkinFolders& folders);
