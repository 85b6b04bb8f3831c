#include "Main.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "DesktopOpening.h"
#include "FaceLookup.h"
#include "Options.h"
#include "OrlanAbout.h"
#include "PictureMemo.h"
#include "PictureOutput.h"
#include "QuillmereApplication.h"
#include "SettingsFile.h"
#include "SkinsDown.h"
#include "Utf8.h"
#include "Version.h"
#include "WebAddresses.h"
#include "ui_Main.h"

namespace {

// The preset texts of the "<" button's menu, in the order shown.
const QStringList CommonTexts = {
    QStringLiteral("顶之"), QStringLiteral("你好"), QStringLiteral("㊣"), QStringLiteral("搞"),
    QStringLiteral("支持"), QStringLiteral("牛"),   QStringLiteral("好"), QStringLiteral("OK"),
};

constexpr const char* Edition = "正式版";

// A font file that cannot be drawn with, in the window's words.
[[noreturn]] void RethrowForTheWindow(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const quillmere::FontFileError& error) {
        throw std::runtime_error(
            QStringLiteral("无法用字体文件“%1”画字：%2。")
                .arg(QString::fromStdString(error.Path()), QString::fromStdString(error.Problem()))
                .toStdString());
    }
}

}  // namespace

// The icons live in this library; a static library must register its resources itself. (Qt's
// macro declares a function of its own, which may not stand in a namespace.)
static void InitResources() { Q_INIT_RESOURCE(icons); }

TMainForm::TMainForm(quillmere::ProgramFolders folders, QWidget* parent)
    : QMainWindow(parent),
      FFolders(std::move(folders)),
      FUi((InitResources(), std::make_unique<Ui::TMainForm>())) {
    FUi->setupUi(this);
    // What the user types reads right in Latin letters too.
    FUi->Edit->setFont(quillmere::InputFont(font()));

    // The first panel shows hints and the window size, whichever came last: at least 250 pixels
    // wide, it takes the bar's free width, so a long hint shows whole where the window is wide
    // enough; its text never widens the window. The two empty panels stay at the right.
    // Each panel shows its edges, sunken in the style's own panel frame as a desktop's status bar
    // draws them, so that the empty ones can be told apart too; a skin may draw its own.
    const auto framed = [](QLabel* panel) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return panel;
    };
    FHintPanel = framed(new QLabel(this));
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    FHintPanel->setMinimumWidth(250);
    FHintPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(FHintPanel, 1);
    for (int i = 0; i < 2; ++i) {
        auto* panel = framed(new QLabel(this));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 2));
        panel->setFixedWidth(50);
        statusBar()->addPermanentWidget(panel);
    }

    // Radio items of one group; only SyncArrangement decides which carries the mark.
    auto* arrangement = new QActionGroup(this);
    arrangement->addAction(FUi->ToolsMenuHorz);
    arrangement->addAction(FUi->ToolsMenuVert);
    FUi->ToolsMenuHorz->setChecked(true);
    FUi->ToolsMenuHorzBt->setChecked(true);

    const auto wire = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    wire(FUi->FileMenuSkins, &TMainForm::FileMenuSkinsClick);
    wire(FUi->FileMenuSkinsBt, &TMainForm::FileMenuSkinsClick);
    wire(FUi->FileMenuOptions, &TMainForm::FileMenuOptionsClick);
    wire(FUi->FileMenuOptionsBt, &TMainForm::FileMenuOptionsClick);
    wire(FUi->FileMenuClose, &TMainForm::FileMenuCloseClick);
    wire(FUi->ToolsMenuHorz, &TMainForm::ToolsMenuHorzClick);
    wire(FUi->ToolsMenuHorzBt, &TMainForm::ToolsMenuHorzClick);
    wire(FUi->ToolsMenuVert, &TMainForm::ToolsMenuVertClick);
    wire(FUi->ToolsMenuVertBt, &TMainForm::ToolsMenuVertClick);
    wire(FUi->ToolsMenuTxtOut, &TMainForm::ToolsMenuTxtOutClick);
    wire(FUi->ToolsMenuTxtOutBt, &TMainForm::ToolsMenuTxtOutClick);
    wire(FUi->ToolsMenuCopyText, &TMainForm::ToolsMenuCopyTextClick);
    wire(FUi->ToolsMenuCopyTextBt, &TMainForm::ToolsMenuCopyTextClick);
    wire(FUi->HelpMenuTopic, &TMainForm::HelpMenuTopicClick);
    wire(FUi->HelpMenuWeb, &TMainForm::HelpMenuWebClick);
    wire(FUi->HelpMenuAbout, &TMainForm::HelpMenuAboutClick);
    wire(FUi->HelpMenuAboutBt, &TMainForm::HelpMenuAboutClick);
    // Enter in the input box runs the output command; the box keeps its text.
    connect(FUi->Edit, &QLineEdit::returnPressed, this, &TMainForm::ToolsMenuTxtOutClick);
    connect(FUi->ConstStrBt, &QPushButton::clicked, this, &TMainForm::ConstStrBtClick);
    FConstStrPopupMenu = new QMenu(this);

    // The whole of a large picture is made on a thread of its own; whoever acts on the editor's
    // text meanwhile waits for it without stopping the window, and Esc abandons it.
    FOutput = new quillmere::PictureOutput(FUi->Memo, this);
    connect(FOutput, &quillmere::PictureOutput::Waiting, this, &TMainForm::WaitForPicture);
    connect(FOutput, &quillmere::PictureOutput::Ended, this, &TMainForm::PictureEnded);
    connect(FOutput, &quillmere::PictureOutput::Failed, this, [](std::exception_ptr failure) {
        quillmere::RunGuarded([&failure] { RethrowForTheWindow(failure); });
    });
    FStopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FStopShortcut->setEnabled(false);
    connect(FStopShortcut, &QShortcut::activated, FOutput, &quillmere::PictureOutput::Stop);
    FConstStrPopupMenu->setObjectName(QStringLiteral("ConstStrPopupMenu"));

    for (QAction* action : FUi->MainTbr->actions()) {
        if (QWidget* button = FUi->MainTbr->widgetForAction(action);
            button && !action->isSeparator()) {
            button->setFixedSize(35, 37);
            button->setObjectName(action->objectName());
        }
    }
    for (QWidget* widget : FUi->MainTbr->findChildren<QWidget*>()) widget->installEventFilter(this);
    FUi->Panel->installEventFilter(this);
    FUi->Edit->installEventFilter(this);
    FUi->Memo->installEventFilter(this);

    // The icon is given here rather than taken from the application, which may not have it yet.
    // The tray icon is made whether or not a tray runs now: Qt docks it in one that starts later.
    setWindowIcon(QIcon(QString::fromLatin1(quillmere::AppIconPath)));
    FTrayIcon = new QSystemTrayIcon(windowIcon(), this);
    FTrayIcon->setObjectName(QStringLiteral("RzTrayIcon"));
    // The program's name over the icon, and a menu that brings the window back or ends the
    // program (after saving, as the exit command does).
    FTrayIcon->setToolTip(QString::fromLatin1(quillmere::ProgramName));
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    connect(FTrayMenu->addAction(QStringLiteral("显示")), &QAction::triggered, this,
            &TMainForm::TrayIconClick);
    connect(FTrayMenu->addAction(QStringLiteral("退出")), &QAction::triggered, this, [this] {
        // Hidden in the tray, the window is no longer the last one shown: the program ends here.
        if (close()) QCoreApplication::quit();
    });
    FTrayIcon->setContextMenu(FTrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
            });
    FTrayIcon->show();

    quillmere::RunGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
    for (QWidget* widget : FUi->MainTbr->findChildren<QWidget*>()) {
        widget->setCursor(Qt::PointingHandCursor);
    }
    const QString name = QString::fromLatin1(quillmere::ProgramName);
    QCoreApplication::setApplicationName(name);
    setWindowTitle(name + QStringLiteral(" v") + QLatin1String(quillmere::ShownVersion) +
                   QStringLiteral(" ") + QString::fromUtf8(Edition));
    QDir::setCurrent(FFolders.ProgramDir);  // a failure changes nothing that matters
    LoadSettings();
}

void TMainForm::FormDestroy() { SaveSettings(); }

QString TMainForm::SettingsPath() const { return FFolders.SettingsFile; }

void TMainForm::LoadSettings() {
    // Paths pass to the cores as UTF-8, in the system's own spelling.
    const std::string path = QDir::toNativeSeparators(SettingsPath()).toStdString();
    std::string failure;
    const std::optional<quillmere::TAppOptions> stored =
        quillmere::ReadOptions(quillmere::PathFromUtf8(path), failure);
    // A file that cannot be read whole gives the defaults, and is never written over.
    FSettingsRefused = !stored;
    FOptions = stored.value_or(quillmere::TAppOptions{});
    const QString skin = QString::fromStdString(FOptions.SkinName);
    // A stored skin that is no file (or no longer one) is skipped; the name is kept all the same.
    if (!skin.isEmpty() && QFileInfo(skin).isFile()) SkinData.SetSkinFile(skin);
    SyncArrangement();
    if (FSettingsRefused) throw std::runtime_error("Unable to read " + path + " (" + failure + ")");
}

void TMainForm::SaveSettings() {
    if (FSettingsRefused) return;
    // An installed program's settings folder comes with the first save; a failure shows as the
    // file's own.
    QDir().mkpath(QFileInfo(SettingsPath()).path());
    const quillmere::Outcome result = quillmere::SaveOptions(
        quillmere::PathFromUtf8(QDir::toNativeSeparators(SettingsPath()).toStdString()), FOptions);
    if (!result.Ok()) throw std::runtime_error(result.Explained());
}

void TMainForm::ToolsMenuTxtOutClick() {
    const QString text = FUi->Edit->text();
    if (text.isEmpty()) return;
    const quillmere::FontSpec font{FOptions.FontName, FOptions.FontHeight, logicalDpiY()};
    const bool horizontal = FUi->ToolsMenuHorzBt->isChecked();
    const quillmere::FillTexts fill{FOptions.SolidText, FOptions.BlankText};
    // Failures are shown here rather than thrown back through Qt's signals; either way the
    // editor keeps what it shows.
    quillmere::RunGuarded([&] {
        try {
            FOutput->Show(horizontal, text.toStdString(), font, fill);
        } catch (...) {
            RethrowForTheWindow(std::current_exception());
        }
    });
    FStopShortcut->setEnabled(FOutput->Making());
}

// Someone acts on the editor's text before the whole picture is there: the window goes on, and
// says what it waits for.
void TMainForm::WaitForPicture() {
    FUi->Memo->viewport()->setCursor(Qt::BusyCursor);
    FHintPanel->setText(QStringLiteral("正在生成字符画，按 Esc 停止..."));
}

// A picture's making ended: what was said of it goes, and a stop is told.
void TMainForm::PictureEnded(bool stopped) {
    FStopShortcut->setEnabled(false);
    FUi->Memo->viewport()->setCursor(Qt::IBeamCursor);
    const QString shown = FHintPanel->text();
    if (stopped) {
        FHintPanel->setText(QStringLiteral("已停止生成字符画。"));
    } else if (shown.startsWith(QStringLiteral("正在生成字符画")) ||
               shown == QStringLiteral("已停止生成字符画。")) {
        FHintPanel->clear();
    }
}

void TMainForm::ToolsMenuCopyTextClick() { FOutput->CopyWhole(); }

// The two arrangement commands do the same: each switches to the other arrangement, so that its
// shortcut (Ctrl+H, Ctrl+Z) works as a toggle; each keeps its own handler, as every command does.
void TMainForm::ToolsMenuHorzClick() {
    FOptions.Horizontal = !FOptions.Horizontal;
    SyncArrangement();
}

void TMainForm::ToolsMenuVertClick() {
    FOptions.Horizontal = !FOptions.Horizontal;
    SyncArrangement();
}

void TMainForm::SyncArrangement() {
    FUi->ToolsMenuHorzBt->setChecked(FOptions.Horizontal);
    FUi->ToolsMenuVertBt->setChecked(!FOptions.Horizontal);
    FUi->ToolsMenuHorz->setChecked(FOptions.Horizontal);
    FUi->ToolsMenuVert->setChecked(!FOptions.Horizontal);
}

void TMainForm::FileMenuCloseClick() { close(); }

void TMainForm::FileMenuSkinsClick() {
    const QString chosen = ShowSkinManager(SkinData, this, FFolders.Skins);
    // Only a skin chosen since the list was last filled reaches the settings.
    if (!chosen.isEmpty()) FOptions.SkinName = chosen.toStdString();
}

void TMainForm::FileMenuOptionsClick() {
    // Font names are mostly Latin: they read right in the input boxes' font.
    TOptionsForm form(FOptions, quillmere::InputFont(font()), this);
    if (form.exec() == QDialog::Accepted) FOptions = form.FOptions;
}

void TMainForm::ConstStrBtClick() {
    // Rebuilt on every click: clearing frees the items of the last one.
    FConstStrPopupMenu->clear();
    for (const QString& text : CommonTexts) {
        QAction* item = FConstStrPopupMenu->addAction(text);
        connect(item, &QAction::triggered, this, [this, item] { ItemClick(item); });
    }
    // At the mouse pointer, even when the button was pressed from the keyboard.
    FConstStrPopupMenu->popup(QCursor::pos());
}

void TMainForm::ItemClick(QAction* sender) {
    if (sender == nullptr) return;
    FUi->Edit->setText(sender->text());
    FUi->Edit->setFocus();
    ToolsMenuTxtOutClick();
}

// The desktop opens the help and the page; when nothing can, a message box says so.
void TMainForm::HelpMenuTopicClick() {
    quillmere::OpenWithDesktop(
        this, QUrl::fromLocalFile(quillmere::HelpToOpen(FFolders.HelpFile, FFolders.HelpPages)),
        quillmere::HelpTypes());
}

void TMainForm::HelpMenuWebClick() {
    quillmere::OpenWithDesktop(this, QUrl(QString::fromLatin1(quillmere::MakerHomePage)));
}

void TMainForm::HelpMenuAboutClick() { quillmere::ShowAboutBox(this); }

bool TMainForm::event(QEvent* event) {
    // Hints go to the first status-bar panel, never over the whole bar.
    if (event->type() == QEvent::StatusTip) {
        FHintPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    const bool handled = QMainWindow::event(event);
    // The window manager's frame comes after the first resize and sends no event of its own: by
    // the time the window is first painted or activated, the outer size has grown although the
    // inside has not.
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            if (isVisible() && OuterSize() != FShownOuterSize) FormResize();
            break;
        default:
            break;
    }
    return handled;
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // Remembered so that the tray icon brings the window back as it was, maximised or not.
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if (!before.testFlag(Qt::WindowMinimized)) {
        FRestoreState = before & (Qt::WindowMaximized | Qt::WindowFullScreen);
    }
    // With the icon in a tray, a minimised window leaves the task bar; the icon brings it back.
    // Without a tray it stays on the task bar, the only way back.
    if (QSystemTrayIcon::isSystemTrayAvailable()) QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainForm::TrayIconClick() {
    if (isMinimized() || isHidden()) setWindowState(FRestoreState);
    show();
    raise();
    activateWindow();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FCentred && screen() != nullptr) {
        FCentred = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The inside and the frame that the window manager draws around it, as the platform reports the
// frame now. QWidget::frameGeometry() keeps the frame it was told of first, which the window
// manager may not have laid out yet (no frame, or one a pixel wide), and asks again only when the
// window moves or changes size, so a first display could show that size until a resize.
QSize TMainForm::OuterSize() const {
    QMargins frame;
    if (const QWindow* window = windowHandle()) frame = window->frameMargins();
    // A frame still being laid out reports margins below zero: there is no frame yet.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
        frame = {};
    }
    return size().grownBy(frame);
}

void TMainForm::FormResize() {
    FShownOuterSize = OuterSize();
    FHintPanel->setText(QStringLiteral("宽度=%1象素,高度=%2象素.")
                            .arg(FShownOuterSize.width())
                            .arg(FShownOuterSize.height()));
}

void TMainForm::PanelResize() {
    QLineEdit* edit = FUi->Edit;
    QPushButton* button = FUi->ConstStrBt;
    // A panel too narrow for both leaves the input box at no width rather than a negative one.
    const int width = std::max(0, FUi->Panel->width() - edit->x() - button->width() - 4);
    edit->resize(width, edit->height());
    button->move(edit->x() + edit->width() + 2, button->y());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == FUi->Panel) PanelResize();
            break;
        case QEvent::ToolTip:
            return true;  // hints show in the status bar only
        case QEvent::ShortcutOverride: {
            // The input box and the editor claim Ctrl+C, Ctrl+Z and the like for themselves;
            // the window's commands come first.
            if (watched != FUi->Edit && watched != FUi->Memo) break;
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            for (const QAction* action : {FUi->ToolsMenuCopyText, FUi->ToolsMenuVert,
                                          FUi->ToolsMenuHorz, FUi->ToolsMenuTxtOut}) {
                if (action->shortcut() == pressed) {
                    event->ignore();
                    return true;
                }
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}
