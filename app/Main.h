#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <QMainWindow>

#include "AppOptions.h"
#include "PictureText.h"
#include "ProgramFolders.h"
#include "SkinData.h"

class QAction;
class QLabel;
class QMenu;
class QShortcut;
class QSystemTrayIcon;

namespace Ui {
class TMainForm;
}

namespace quillmere {

class PictureOutput;

// The program's icon: the main window's and the tray icon's.
inline constexpr const char* AppIconPath = ":/icons/quillmere.png";

}  // namespace quillmere

// The main window: the input box, the editor area with the picture text, and every command.
class TMainForm final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    // The window of a program whose files lie in `folders`.
    explicit TMainForm(quillmere::ProgramFolders folders, QWidget* parent = nullptr);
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
    QSize OuterSize() const;
    void TrayIconClick();
    void PanelResize();
    QString SettingsPath() const;

    void WaitForPicture();
    void PictureEnded(bool stopped);

    const quillmere::ProgramFolders FFolders;
    std::unique_ptr<Ui::TMainForm> FUi;
    QLabel* FHintPanel = nullptr;
    QMenu* FConstStrPopupMenu = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QMenu* FTrayMenu = nullptr;  // the tray icon's context menu
    bool FCentred = false;
    Qt::WindowStates FRestoreState = Qt::WindowNoState;  // what a click on the tray icon restores
    QSize FShownOuterSize;                        // the size the first status-bar panel shows last
    QShortcut* FStopShortcut = nullptr;           // Esc, while the whole of a picture is being made
    quillmere::PictureOutput* FOutput = nullptr;  // the pictures in the editor
    bool FSettingsRefused = false;  // the settings file could not be read: never saved
};
