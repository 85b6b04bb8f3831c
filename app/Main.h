#pragma once

#include <memory>

#include <QMainWindow>
#include <QStringList>

#include "AppOptions.h"
#include "PictureText.h"
#include "ProgramFolders.h"
#include "SkinData.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace Ui {
class TMainForm;
}

// What the program knows of itself, filled once at start and read-only afterwards.
struct TAppInfoRec {
    QString AppName;
    QString WebSite;
    QString ExeDir;  // the program's folder, no trailing "/" except for the root folder
    quillmere::ProgramFolders Folders;  // where the settings, skins and help lie
};

extern TAppInfoRec AppInfo;

// The program's icon: the main window's and the tray icon's.
extern const char* const AppIconPath;

// Fills AppInfo for a program that lies in the given folder; the folders of its files follow
// from there and from the user's XDG base directories.
void InitAppInfo(const QString& programDir);

// The preset texts of the "<" button's menu, in the order shown.
extern const QStringList CommonTexts;

// The help file beside the program: one separator between folder and name, also at the root.
QString HelpFilePath(const QString& exeDir);

// The main window: the input box, the editor area with the picture text, and every command.
class TMainForm final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs when the window goes away at the end of the program: saves the settings.
    void FormDestroy();

    quillmere::TAppOptions FOptions;
    quillmere::TSkinData SkinData;

    void ToolsMenuTxtOutClick();
    void ToolsMenuCopyTextClick();
    void ToolsMenuHorzClick();
    void ToolsMenuVertClick();
    void FileMenuCloseClick();
    void FileMenuSkinsClick();
    void FileMenuOptionsClick();
    void ConstStrBtClick();
    void ItemClick(QAction* sender);
    void HelpMenuTopicClick();
    void HelpMenuWebClick();
    void HelpMenuAboutClick();

    void SyncArrangement();
    void LoadSettings();
    void SaveSettings();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void TrayIconClick();
    void PanelResize();
    QString SettingsPath() const;

    std::unique_ptr<Ui::TMainForm> FUi;
    QLabel* FHintPanel = nullptr;
    QMenu* FConstStrPopupMenu = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    quillmere::PictureTextEngine FEngine;
    bool FCentred = false;
    Qt::WindowStates FRestoreState = Qt::WindowNoState;  // what a click on the tray icon restores
    QSize FShownOuterSize;  // the size the first status-bar panel shows last
};
