#include "MainFormFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWheelEvent>

#include "AppOptionsPrinter.h"
#include "BackgroundJob.h"
#include "FaceLookup.h"
#include "FacesDrawing.h"
#include "ModalDialog.h"
#include "QuillmereApplication.h"
#include "SettingsFile.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::MainFormTest;

// Notes that its window got a close event.
class CloseWatch final : public QObject {
public:
    CloseWatch(QObject* parent, bool* closed) : QObject(parent), FClosed(closed) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) *FClosed = true;
        return false;
    }

private:
    bool* FClosed;
};

TEST_F(MainFormTest, EnterRendersTheInputAndKeepsIt) {
    Open();
    QTest::keyClicks(Edit(), "BD");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Edit()->text(), "BD");
    const QString shown = Memo()->Text();
    EXPECT_EQ(shown, Expected("BD", true));
    EXPECT_EQ(shown.count('\n'), 20);
    EXPECT_TRUE(shown.startsWith("  ##....  ........\n  ##....  ........\n  ......  ........\n"));
}

TEST_F(MainFormTest, FiveThousandCharactersReachTheEditor) {
    Open("FontNameCbb=宋体\r\nFontHeightSe=12\r\n");
    QString text;
    while (text.size() < 5000) text += QStringLiteral("你好Quillmere，");
    text.truncate(5000);
    Edit()->setText(text);
    QTest::keyClick(Edit(), Qt::Key_Return);
    const QString shown = Memo()->Text();
    const qsizetype lines = shown.count('\n');
    EXPECT_GT(lines, 10);
    // Every line holds the separator and a row of every character.
    EXPECT_GT(shown.size(), lines * 5000 * 3);
}

TEST_F(MainFormTest, EmptyInputLeavesTheEditorAsItWas) {
    Open();
    Memo()->ShowText("kept");
    QTest::keyClick(Edit(), Qt::Key_Return);
    Button("ToolsMenuTxtOutBt")->click();
    EXPECT_EQ(Memo()->Text(), "kept");
}

TEST_F(MainFormTest, OutputReplacesWhatTheUserTyped) {
    Open();
    QTest::keyClicks(Memo(), "typed by hand");
    QTest::keyClick(Memo(), Qt::Key_Return);
    QTest::keyClicks(Memo(), "second line");
    Edit()->setText("B");
    Action("ToolsMenuTxtOut")->trigger();
    EXPECT_EQ(Memo()->Text(), Expected("B", true));
}

TEST_F(MainFormTest, EveryArrangementCommandSwitchesToTheOtherArrangement) {
    TMainForm& form = Open();
    ExpectArrangementShown(true);
    Memo()->ShowText("unchanged");
    // Every arrangement command toggles, so choosing the arrangement already in force switches
    // away from it.
    QTest::mouseClick(Button("ToolsMenuHorzBt"), Qt::LeftButton);
    ExpectArrangementShown(false);
    QTest::mouseClick(Button("ToolsMenuVertBt"), Qt::LeftButton);
    ExpectArrangementShown(true);
    Action("ToolsMenuHorz")->trigger();
    ExpectArrangementShown(false);
    Action("ToolsMenuHorz")->trigger();
    ExpectArrangementShown(true);
    Action("ToolsMenuVert")->trigger();
    ExpectArrangementShown(false);
    QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier);
    ExpectArrangementShown(true);
    EXPECT_EQ(Memo()->Text(), "unchanged");

    Edit()->setText("B");
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    ExpectArrangementShown(false);
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Memo()->Text(), Expected("B", false));
}

TEST_F(MainFormTest, WindowShortcutsWinInsideTheInputBox) {
    Open();
    Edit()->setText("B");
    QTest::keyClick(Edit(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Memo()->Text(), Expected("B", true));

    // Ctrl+C copies the whole editor area, not the input box's selection.
    Edit()->setFocus();
    Edit()->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(Edit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Expected("B", true));
    EXPECT_EQ(Memo()->SelectedText().size(), Memo()->Text().size());

    // Ctrl+Z switches the arrangement instead of undoing what was typed.
    QTest::keyClicks(Edit(), "CD");
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), "CD");
    ExpectArrangementShown(false);
    QTest::keyClick(Memo(), Qt::Key_H, Qt::ControlModifier);
    ExpectArrangementShown(true);
}

// Every way of copying from the editor offers plain text alone: no HTML, Markdown or
// OpenDocument flavour whose reader might collapse the blanks of the picture.
TEST_F(MainFormTest, EveryCopyOffersOnlyPlainText) {
    Open();
    Edit()->setText("B");
    QTest::keyClick(Edit(), Qt::Key_Return);
    const QString picture = Expected("B", true);
    const std::vector<std::pair<const char*, std::function<void()>>> copies = {
        {"copy button", [this] { Button("ToolsMenuCopyTextBt")->click(); }},
        {"Ctrl+C in the input box",
         [this] { QTest::keyClick(Edit(), Qt::Key_C, Qt::ControlModifier); }},
        {"Ctrl+C in the editor",
         [this] { QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier); }},
        {"the editor's own copy",
         [this] {
             Memo()->SelectAll();
             Memo()->Copy();
         }},
    };
    for (const auto& [how, copy] : copies) {
        QApplication::clipboard()->clear();
        copy();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr) << how;
        EXPECT_EQ(data->formats(), QStringList{"text/plain"}) << how;
        EXPECT_EQ(data->text(), picture) << how;
    }
}

// A picture wider than the window keeps its lines whole: the editor scrolls instead.
TEST_F(MainFormTest, TheEditorNeverWrapsAPicture) {
    TMainForm& form = Open();
    Edit()->setText("BDBDBDBDBDBDBDBDBDBD");
    QTest::keyClick(Edit(), Qt::Key_Return);
    // One line of the editor for every line of the picture, and the last line break's.
    EXPECT_EQ(Memo()->Lines().LineCount(), Memo()->Text().count('\n') + 1);
    EXPECT_GT(Memo()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(Memo()->fontMetrics().horizontalAdvance(Memo()->Text().section('\n', 0, 0)),
              form.width());
}

// The tray shows the program's icon from the start, and a click on it brings the window back
// as it was before it was minimised.
TEST_F(MainFormTest, TheTrayIconShowsTheIconAndRestoresTheWindowAsItWas) {
    TMainForm& form = Open();
    auto* tray = form.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(tray->icon().pixmap(32).toImage(),
              QIcon(quillmere::AppIconPath).pixmap(32).toImage());

    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        if (maximised) {
            form.showMaximized();
        } else {
            form.showNormal();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isMaximized() == maximised; }));
        form.showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isMinimized(); }));
        emit tray->activated(QSystemTrayIcon::Context);  // only a left click restores
        EXPECT_TRUE(form.isMinimized());
        emit tray->activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.isVisible() && !form.isMinimized(); }));
        EXPECT_EQ(form.isMaximized(), maximised);
    }
    // A window hidden from the task bar comes back the same way.
    form.showMaximized();
    form.showMinimized();
    form.hide();
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isVisible() && form.isMaximized(); }));
}

// The tray icon names the program and has a menu: 显示 brings a window hidden in the tray back,
// 退出 closes the window, as the exit command does.
TEST_F(MainFormTest, TheTrayIconHasTheProgramsNameAndAMenuToShowOrQuit) {
    TMainForm& form = Open();
    auto* tray = form.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), "Quillmere");
#ifndef Q_OS_WIN
    // Where Qt draws the tip itself (a tray that docks the icon as a window), the name reads
    // right. Windows' shell draws a tray icon's tip itself.
    QToolTip::showText(form.mapToGlobal(QPoint(10, 10)), tray->toolTip());
    QWidget* tip = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&tip] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
        }
        return tip != nullptr;
    }));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(quillmere::test::FacesDrawing(tray->toolTip(), tip->font()),
              QStringList({"DejaVu Serif Condensed"}));
    QToolTip::hideText();
#endif
    QMenu* menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (const QAction* action : menu->actions()) captions << action->text();
    ASSERT_EQ(captions, QStringList({"显示", "退出"}));

    form.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isMinimized(); }));
    form.hide();
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isVisible() && !form.isMinimized(); }));

    bool closing = false;
    form.installEventFilter(new CloseWatch(&form, &closing));
    form.hide();
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(closing);
    EXPECT_FALSE(form.isVisible());
}

// Qt's own texts are Chinese like the program's, whatever the locale.
TEST_F(MainFormTest, QtsOwnTextsAreChinese) {
    Open();
    std::unique_ptr<QMenu> menu(Edit()->createStandardContextMenu());
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) captions.append(action->text());
    }
    ASSERT_FALSE(captions.isEmpty());
    for (const QString& caption : captions) {
        EXPECT_TRUE(std::any_of(caption.begin(), caption.end(), [](QChar c) {
            return c.unicode() >= 0x4E00;
        })) << caption.toStdString();
    }
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");
}

TEST_F(MainFormTest, CopyPutsTheEditorOnTheClipboardAndKeepsItSelected) {
    Open();
    Memo()->ShowText("line one\nline two\n");
    Button("ToolsMenuCopyTextBt")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "line one\nline two\n");
    EXPECT_TRUE(Memo()->HasSelection());
}

TEST_F(MainFormTest, StatusPanelShowsTheSizeOrTheHintWhicheverCameLast) {
    TMainForm& form = Open();
    // From the first display on, the outer size.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return HintPanel() == QString("宽度=%1象素,高度=%2象素.")
                                  .arg(form.frameGeometry().width())
                                  .arg(form.frameGeometry().height());
    })) << HintPanel().toStdString();
    form.resize(700, 500);
    const QString size = QString("宽度=%1象素,高度=%2象素.");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return HintPanel() ==
               size.arg(form.frameGeometry().width()).arg(form.frameGeometry().height());
    })) << HintPanel().toStdString();
    QStatusTipEvent hint(Edit()->statusTip());
    QApplication::sendEvent(Edit(), &hint);
    EXPECT_EQ(HintPanel(), "输入文字后，按下回车，在下面的编辑框内就可以看见大型的图形文字了！！");
    form.resize(640, 480);
    EXPECT_TRUE(QTest::qWaitFor([&] { return HintPanel().startsWith("宽度="); }));
    // Menu items show the part of their hint after the bar.
    EXPECT_EQ(Action("FileMenuOptions")->statusTip(), "设置对系统有影响的全局变量");
    EXPECT_EQ(Action("HelpMenuTopic")->statusTip(), "打开软件的使用帮助");
    // Never as tool tips.
    QToolButton* button = Button("FileMenuSkinsBt");
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &tip);
    EXPECT_FALSE(QToolTip::isVisible());
}

// Records the text a label shows when it is first painted.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FLabel && event->type() == QEvent::Paint && !Text) Text = FLabel->text();
        return false;
    }
    std::optional<QString> Text;

private:
    QLabel* FLabel;
};

// Every start shows the outer size from the first paint of the status bar on, never a size the
// window had before it was laid out.
TEST_F(MainFormTest, TheSizeIsRightFromTheFirstPaintOfEveryStart) {
    quillmere::test::WriteAll(FDir / "Quillmere.ini", "");
    for (int start = 0; start < 25; ++start) {
        FForm = std::make_unique<TMainForm>(Folders());
        FirstPaint first(Child<QLabel>("HintPanel"));
        FForm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.Text.has_value(); })) << start;
        const QRect outer = FForm->frameGeometry();
        EXPECT_EQ(*first.Text,
                  QString("宽度=%1象素,高度=%2象素.").arg(outer.width()).arg(outer.height()))
            << start;
        EXPECT_EQ(FForm->size(), QSize(620, 480)) << start;
        EXPECT_GT(outer.width(), FForm->width()) << start;  // the platform's frame counts
        FForm.reset();
    }
}

// The hint panel takes the free width of the bar (at least 250 pixels), so the input box's hint
// shows whole in a window of the designed size; the two empty panels, 50 pixels each, stay at the
// right edge, and no hint widens the window.
TEST_F(MainFormTest, TheHintPanelTakesTheFreeWidthOfTheStatusBar) {
    TMainForm& form = Open();
    auto* hint = Child<QLabel>("HintPanel");
    auto* second = Child<QLabel>("StatusPanel2");
    auto* third = Child<QLabel>("StatusPanel3");
    const int minimumWidth = form.minimumSizeHint().width();
    for (const int width : {620, 900, 400}) {
        form.resize(width, 480);
        QStatusTipEvent tip(Edit()->statusTip());
        QApplication::sendEvent(Edit(), &tip);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return third->geometry().right() >= form.statusBar()->width() - 30;
        })) << width;
        EXPECT_GE(hint->width(), 250) << width;
        EXPECT_EQ(second->width(), 50) << width;
        EXPECT_EQ(third->width(), 50) << width;
        EXPECT_LT(hint->geometry().right(), second->x()) << width;
        EXPECT_LT(second->geometry().right(), third->x()) << width;
        // Nothing but the two panels and the bar's spacing lies right of the hint panel.
        EXPECT_GE(hint->geometry().right(), form.statusBar()->width() - 2 * 50 - 40) << width;
        if (width >= 620) {
            EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()),
                      hint->contentsRect().width())
                << width;
        }
    }
    QStatusTipEvent longTip(QString(400, QChar(0x5B57)));
    QApplication::sendEvent(Edit(), &longTip);
    EXPECT_EQ(form.minimumSizeHint().width(), minimumWidth);
}

// Latin letters alone read right: the font for them is a face whose "l", "1" and "I" differ.
// Text with Chinese keeps the window font, whose Chinese is the Song face 宋体 stands for, and
// the engine's face for 宋体 stays the one for the other Song names.
TEST_F(MainFormTest, LatinTextComesFromALegibleFaceAndChineseFromTheSongFace) {
    const QFont window = QApplication::font();
    const QFont latin = quillmere::LatinFont(window);
    EXPECT_EQ(latin.pixelSize(), 14);
    EXPECT_EQ(quillmere::test::FacesDrawing("Quillmere www.example.com l1I", latin),
              QStringList({"DejaVu Serif Condensed"}));
    EXPECT_EQ(quillmere::test::FacesDrawing("组图文字：发行版本", window),
              QStringList({"AR PL UMing CN"}));
    quillmere::PictureTextEngine engine;
    EXPECT_EQ(engine.FontFileFor("宋体"), engine.FontFileFor("SimSun"));
}

// What the user types and the font names picked mix Latin and Chinese: the boxes draw the one in
// the legible serif face and the other in the Song face, at the window font's size.
TEST_F(MainFormTest, TheBoxesForTypedTextDrawLatinLegiblyAndChineseInTheSongFace) {
    const auto expectFaces = [](const QFont& font) {
        EXPECT_EQ(quillmere::test::FacesDrawing("Quill l1I DejaVu", font),
                  QStringList{"DejaVu Serif Condensed"});
        EXPECT_EQ(quillmere::test::FacesDrawing("你好，宋体", font), QStringList{"AR PL UMing CN"});
        EXPECT_EQ(font.pixelSize(), 14);
    };
    TMainForm& form = Open();
    expectFaces(Edit()->font());
    quillmere::test::InModalDialog([&form] { QTest::keyClick(&form, Qt::Key_F12); },
                                   [&expectFaces](QDialog* options) {
                                       auto* fonts = options->findChild<QComboBox*>("FontNameCbb");
                                       ASSERT_NE(fonts, nullptr);
                                       expectFaces(fonts->font());
                                       options->reject();
                                   });
}

TEST_F(MainFormTest, CaptionAndPanelLayout) {
    TMainForm& form = Open();
    EXPECT_EQ(form.windowTitle(), "Quillmere v1.00 正式版");
    EXPECT_EQ(form.font().family(), "宋体");
    EXPECT_EQ(form.font().pixelSize(), 14);
    EXPECT_EQ(QCoreApplication::applicationName(), "Quillmere");
    QWidget* panel = Child<QWidget>("Panel");
    form.resize(620, 480);
    panel->resize(612, 28);
    EXPECT_EQ(Edit()->width(), 514);
    EXPECT_EQ(Child<QPushButton>("ConstStrBt")->x(), 588);
    EXPECT_EQ(fs::current_path(), FDir);
}

TEST_F(MainFormTest, SettingsAreReadAtStartAndEveryFieldWrittenAtExit) {
    TMainForm& form = OpenWith(
        "; kept\r\n" + quillmere::test::SectionFile(
                           "fonthovz=0\r\nFontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\n"
                           "SolidEd=a@b\r\nBlankEd=a-b\r\nOpenLastChk=1\r\nLastDoc=doc.txt\r\n"));
    EXPECT_EQ(form.FOptions.SolidText, "@");
    EXPECT_EQ(form.FOptions.BlankText, "-");
    EXPECT_TRUE(form.FOptions.OpenLast);
    ExpectArrangementShown(false);
    Edit()->setText("B");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_TRUE(Memo()->Text().startsWith("@@")) << Memo()->Text().left(10).toStdString();

    Action("ToolsMenuVert")->trigger();
    form.FOptions.SkinName = "Skins/none.skn";
    quillmere::RunGuarded([&form] { form.FormDestroy(); });
    EXPECT_EQ(
        quillmere::test::ReadAll(FDir / "Quillmere.ini"),
        "; kept\r\n" + quillmere::test::SectionFile(
                           "fonthovz=1\r\nFontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\n"
                           "SolidEd=a@b\r\nBlankEd=a-b\r\nOpenLastChk=1\r\nLastDoc=doc.txt\r\n"
                           "SkinName=Skins/none.skn\r\n"));
}

TEST_F(MainFormTest, AStoredSkinIsAppliedAtStart) {
    fs::create_directories(FDir / "Skins");
    std::ofstream(FDir / "Skins" / "red.skn") << "QPlainTextEdit { background: #ff0000; }";
    Open("SkinName=Skins/red.skn\r\n");
    EXPECT_EQ(qApp->styleSheet(), "QPlainTextEdit { background: #ff0000; }");
    EXPECT_EQ(FForm->SkinData.SkinFile(), "Skins/red.skn");
    qApp->setStyleSheet(QString());
}

// The critical message box the next step shows, its text; empty when none came. `textFont`, where
// given, gets the font the text is drawn in.
QString CriticalBoxText(const std::function<void()>& step, QFont* textFont = nullptr) {
    QString shown;
    quillmere::test::InModalDialog(step, [&shown, textFont](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        shown = box->text();
        if (textFont != nullptr) {
            auto* text = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(text, nullptr);
            *textFont = text->font();
        }
        box->accept();
    });
    return shown;
}

TEST_F(MainFormTest, ASettingsFileThatCannotBeWrittenIsReportedAtExit) {
    // A program folder below a plain file can never hold a settings file, even for root.
    std::ofstream(FDir / "file") << "x";
    FProgramDir = FDir / "file" / "dir";
    Open();
    QFont textFont;
    const QString shown = CriticalBoxText(
        [this] { quillmere::RunGuarded([this] { FForm->FormDestroy(); }); }, &textFont);
    // With the system's reason: a folder on the way is a file (to Windows, a path not there).
#ifdef _WIN32
    const int reason = ENOENT;
#else
    const int reason = ENOTDIR;
#endif
    EXPECT_EQ(shown,
              "Unable to write to " +
                  QString::fromStdString((FDir / "file" / "dir" / "Quillmere.ini").string()) +
                  " (" + QString::fromUtf8(std::strerror(reason)) + ")");
    // The path reads right: "l" and "1" differ.
    EXPECT_EQ(
        quillmere::test::FacesDrawing(
            QString::fromStdString((FDir / "file" / "dir" / "Quillmere.ini").string()), textFont),
        QStringList({"DejaVu Serif Condensed"}));
}

// A settings file that cannot be read whole is reported as the window opens; the window starts
// with the defaults and never writes over the file.
TEST_F(MainFormTest, ASettingsFileTooLargeIsReportedAndNeverWrittenOver) {
    const fs::path settings = FDir / "Quillmere.ini";
    const std::string start = quillmere::test::SectionFile("FontHeightSe=40\r\n");
    quillmere::test::WriteAll(settings, start);
    fs::resize_file(settings, quillmere::MaxSettingsFileBytes + 1);
    const QString shown = CriticalBoxText([this] { Show(); });
    EXPECT_EQ(shown, "Unable to read " + QString::fromStdString(settings.string()) +
                         " (larger than " + QString::number(quillmere::MaxSettingsFileBytes) +
                         " bytes)");
    EXPECT_EQ(FForm->FOptions, quillmere::TAppOptions{});
    FForm->FOptions.FontHeight = 30;
    EXPECT_TRUE(quillmere::RunGuarded(
        [this] { FForm->FormDestroy(); },
        [](const QString& message) { ADD_FAILURE() << "at exit: " << message.toStdString(); }));
    EXPECT_EQ(fs::file_size(settings), quillmere::MaxSettingsFileBytes + 1);
    std::ifstream file(settings, std::ios::binary);
    std::string head(start.size(), '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, start);
    EXPECT_EQ(quillmere::test::FolderNames(FDir), std::vector<std::string>{"Quillmere.ini"});
}

// A settings file that Notepad saved as "Unicode" gives the window its settings, and is saved as
// UTF-16 again.
TEST_F(MainFormTest, AUtf16SettingsFileIsReadAndSavedAsUtf16) {
    TMainForm& form = OpenWith(quillmere::test::Utf16File(
        u"[基本设置]\r\nFontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\nFontHovz=0\r\n"
        u"SolidEd=a好b\r\nBlankEd=a　b\r\n"));
    EXPECT_EQ(form.FOptions.FontName, "Quillmere Grid");
    EXPECT_EQ(form.FOptions.FontHeight, 15);
    EXPECT_EQ(form.FOptions.SolidText, "好");
    EXPECT_EQ(form.FOptions.BlankText, "　");
    ExpectArrangementShown(false);
    quillmere::RunGuarded([&form] { form.FormDestroy(); });
    const std::string saved = quillmere::test::ReadAll(FDir / "Quillmere.ini");
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(saved.find(quillmere::test::Utf16File(u"FontHovz=0\r\n").substr(2)),
              std::string::npos);
    EXPECT_EQ(quillmere::LoadOptions(FDir / "Quillmere.ini"), form.FOptions);
}

TEST_F(MainFormTest, APictureOverTheBoundIsRefusedBeforeDrawingAndTheEditorKept) {
    // At 200 points an "A" of the test font is 160 × 267 pixels; with fill texts of 1,000
    // bytes, eight of them come to 342 MB, over the window's bound.
    const std::string fill = std::string(1000, '#');
    Open("FontNameCbb=Quillmere Grid\r\nFontHeightSe=200\r\nSolidEd=a" + fill + "b\r\nBlankEd=a" +
         fill + "b\r\n");
    Memo()->ShowText("the old picture\n");
    Edit()->setText("AAAAAAAA");
    const QString shown = CriticalBoxText([this] { QTest::keyClick(Edit(), Qt::Key_Return); });
    EXPECT_TRUE(shown.startsWith("字符画太大")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("268435456")) << shown.toStdString();
    EXPECT_EQ(Memo()->Text(), "the old picture\n");
}

// A picture too large to make while the window waits, of narrow cells so that the view shows
// several characters: with the test font and one-character fills, about 280 bytes a character.
std::string LargeText(const char* unit = "A一BD") {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += unit;
    return text;
}

QString LargePicture(const std::string& text, bool horizontal) {
    const QString picture = MainFormTest::Expected(text, horizontal);
    EXPECT_GT(picture.size(), 4 << 20);  // over what the window makes while it waits
    return picture;
}

// The view is drawn from the picture's start at once, and looks the same once the whole
// picture has arrived.
TEST_F(MainFormTest, ALargePictureIsDrawnFromItsStartThenHeldWhole) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        Open();
        FForm->FOptions.Horizontal = horizontal;
        FForm->SyncArrangement();
        Edit()->setText(QString::fromStdString(LargeText()));
        FForm->ToolsMenuTxtOutClick();
        ASSERT_TRUE(Memo()->ShowsPart());
        const QImage drawn = Memo()->viewport()->grab().toImage();
        WaitForWholeText();
        const QImage whole = Memo()->viewport()->grab().toImage();
        // A scroll bar the whole picture needs may take some of the view.
        const QRect common = drawn.rect().intersected(whole.rect());
        EXPECT_GT(common.width() * common.height(), 100000);
        EXPECT_EQ(drawn.copy(common), whole.copy(common));
        EXPECT_EQ(Memo()->Text(), LargePicture(LargeText(), horizontal));
    }
}

// Whatever acts on the editor's text while the picture is being made waits for it without
// stopping the window, and acts on the whole picture once it is there.
TEST_F(MainFormTest, EditingAndCopyingWaitForTheWholeLargePicture) {
    const QString picture = LargePicture(LargeText(), true);
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"copy button", [this] { Button("ToolsMenuCopyTextBt")->click(); }},
        {"typing in the editor", [this] { QTest::keyClicks(Memo(), "x"); }},
        {"select all and Ctrl+C in the editor",
         [this] {
             QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier);
         }},
    };
    const std::vector<std::pair<QString, QString>> expected = {
        {picture, picture}, {"x" + picture, ""}, {picture, picture}};
    for (std::size_t i = 0; i < uses.size(); ++i) {
        SCOPED_TRACE(uses[i].first);
        Open();
        QApplication::clipboard()->clear();
        Edit()->setText(QString::fromStdString(LargeText()));
        FForm->ToolsMenuTxtOutClick();
        ASSERT_TRUE(Memo()->ShowsPart());
        uses[i].second();
        // Back at once: the part is still shown, and the window says what it waits for.
        EXPECT_TRUE(Memo()->ShowsPart());
        EXPECT_TRUE(HintPanel().contains("Esc")) << HintPanel().toStdString();
        EXPECT_EQ(Memo()->viewport()->cursor().shape(), Qt::BusyCursor);
        WaitForWholeText();
        EXPECT_EQ(Memo()->Text(), expected[i].first);
        EXPECT_EQ(QApplication::clipboard()->text(), expected[i].second);
        EXPECT_FALSE(HintPanel().contains("Esc"));
        EXPECT_NE(Memo()->viewport()->cursor().shape(), Qt::BusyCursor);
    }
}

// Esc, in the editor or the input box, stops the picture being made: the editor shows what it
// showed before, nothing typed meanwhile lands, and nothing waits to be copied.
TEST_F(MainFormTest, EscStopsALargePicture) {
    for (const bool inEditor : {true, false}) {
        SCOPED_TRACE(inEditor);
        Open();
        Memo()->ShowText("the old picture\n");
        QApplication::clipboard()->setText("kept");
        Edit()->setText(QString::fromStdString(LargeText()));
        FForm->ToolsMenuTxtOutClick();
        ASSERT_TRUE(Memo()->ShowsPart());
        QTest::keyClicks(Memo(), "x");
        Button("ToolsMenuCopyTextBt")->click();
        QWidget* focus = inEditor ? static_cast<QWidget*>(Memo()) : Edit();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(Memo()->ShowsPart());
        EXPECT_EQ(Memo()->Text(), "the old picture\n");
        EXPECT_EQ(HintPanel(), "已停止生成字符画。");
        // Whatever the stopped work would still tell arrives, if at all, once it has ended.
        EXPECT_TRUE(quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(10)));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::clipboard()->text(), "kept");
        EXPECT_EQ(Edit()->text(), QString::fromStdString(LargeText()));
        // Esc with nothing being made does nothing.
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(Memo()->Text(), "the old picture\n");
    }
}

// A new output while a picture is being made replaces it; one refused leaves the editor with
// what it held before either.
TEST_F(MainFormTest, ANewOutputDuringALargePictureReplacesIt) {
    Open();
    Edit()->setText(QString::fromStdString(LargeText()));
    FForm->ToolsMenuTxtOutClick();
    Edit()->setText(QString::fromStdString(LargeText("DB一A")));
    FForm->ToolsMenuTxtOutClick();
    WaitForWholeText();
    QApplication::processEvents();  // the first picture's end, if it was told, changes nothing
    EXPECT_EQ(Memo()->Text(), LargePicture(LargeText("DB一A"), true));

    Memo()->ShowText("the old picture\n");
    Edit()->setText(QString::fromStdString(LargeText()));
    FForm->ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    FForm->FOptions.FontHeight = 2000;
    const QString shown = CriticalBoxText([this] { FForm->ToolsMenuTxtOutClick(); });
    EXPECT_TRUE(shown.startsWith("字符画太大")) << shown.toStdString();
    EXPECT_FALSE(Memo()->ShowsPart());
    EXPECT_EQ(Memo()->Text(), "the old picture\n");
}

// The estimate counts every pixel as the longer fill text; a picture of little ink with a long
// fill is far smaller, and when its start is already the whole it is shown whole at once.
TEST_F(MainFormTest, APictureSmallerThanItsEstimateIsShownWholeAtOnce) {
    const std::string ink(7000, '#');
    Open();
    FForm->FOptions.SolidText = ink;
    Edit()->setText("BBBBBB");  // a B has 4 pixels of ink in 120
    FForm->ToolsMenuTxtOutClick();
    EXPECT_FALSE(Memo()->ShowsPart());
    quillmere::PictureTextEngine engine;
    const quillmere::FontSpec font{"Quillmere Grid", 15, 96};
    EXPECT_GT(engine.EstimateOutput(true, "BBBBBB", font, {ink, "."}).Bytes, 4u << 20);
    const auto lines = engine.ComposeText(true, "BBBBBB", font, {ink, "."});
    EXPECT_TRUE(Memo()->Text() == QString::fromStdString(std::string(lines.Text())) + "\n");
}

// Scrolling the start of a picture while the whole is being made moves the view; the whole
// then takes its place.
TEST_F(MainFormTest, ScrollingTheStartOfALargePictureKeepsTheWindowWhole) {
    for (const bool horizontal : {true, false}) {
        for (const bool wheel : {true, false}) {
            SCOPED_TRACE(testing::Message() << horizontal << wheel);
            // Rows of the picture beyond the view's height, either way.
            Open(
                "FontNameCbb=Quillmere Grid\r\nFontHeightSe=60\r\nSolidEd=a#b\r\n"
                "BlankEd=a.b\r\n");
            FForm->FOptions.Horizontal = horizontal;
            FForm->SyncArrangement();
            const std::string text = LargeText().substr(0, 6000);
            Edit()->setText(QString::fromStdString(text));
            FForm->ToolsMenuTxtOutClick();
            ASSERT_TRUE(Memo()->ShowsPart());
            QScrollBar* bar = Memo()->verticalScrollBar();
            if (wheel) {
                const QPoint centre = Memo()->viewport()->rect().center();
                QWheelEvent turn(centre, Memo()->viewport()->mapToGlobal(centre), {}, {0, -120 * 3},
                                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(Memo()->viewport(), &turn);
            } else {
                bar->setValue(bar->maximum());
            }
            const int scrolled = bar->value();
            EXPECT_GT(scrolled, 0);
            const QImage drawn = Memo()->viewport()->grab().toImage();
            WaitForWholeText();
            // The view stays where it was scrolled to; a few lines down, the part still fills
            // it, and the whole looks the same there. (At the part's end, the whole shows more.)
            EXPECT_EQ(bar->value(), scrolled);
            const QImage whole = Memo()->viewport()->grab().toImage();
            const QRect common = drawn.rect().intersected(whole.rect());
            if (wheel) {
                EXPECT_EQ(drawn.copy(common), whole.copy(common));
            }
            quillmere::PictureTextEngine engine;
            const auto lines =
                engine.ComposeText(horizontal, text, {"Quillmere Grid", 60, 96}, {"#", "."});
            EXPECT_TRUE(Memo()->Text() == QString::fromStdString(std::string(lines.Text())) + "\n");
        }
    }
}

TEST_F(MainFormTest, ClosingDuringALargePictureStopsIt) {
    Open();
    Edit()->setText(QString::fromStdString(LargeText()));
    FForm->ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    FForm->close();
    FForm.reset();
    QApplication::processEvents();
    Open();
    Edit()->setText("B");
    FForm->ToolsMenuTxtOutClick();
    EXPECT_EQ(Memo()->Text(), Expected("B", true));
}

// Keys typed while a picture is being made land where the user clicked in its start, in the
// order typed, as one edit that one undo takes back.
TEST_F(MainFormTest, KeysTypedDuringALargePictureLandWhereTheUserClicked) {
    Open();
    Edit()->setText(QString::fromStdString(LargeText()));
    FForm->ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    QTest::mouseClick(Memo()->viewport(), Qt::LeftButton, {}, {60, 40});
    const quillmere::TextPlace clicked = Memo()->Cursor();
    EXPECT_GT(clicked.Line, 0);
    EXPECT_GT(clicked.Column, 0);
    QTest::keyClicks(Memo(), "xy");
    QTest::keyClick(Memo(), Qt::Key_Tab);  // moves on, and types nothing
    EXPECT_TRUE(Memo()->ShowsPart());
    WaitForWholeText();
    const QString picture = LargePicture(LargeText(), true);
    QString expected = picture;
    qsizetype at = 0;
    for (std::ptrdiff_t line = 0; line < clicked.Line; ++line) at = picture.indexOf(u'\n', at) + 1;
    expected.insert(at + clicked.Column, "xy");  // the picture is ASCII: a byte a character
    EXPECT_EQ(Memo()->Text(), expected);
    Memo()->Undo();
    EXPECT_EQ(Memo()->Text(), picture);
}

// What a stop said goes once a later picture is made.
TEST_F(MainFormTest, ALaterPictureClearsTheStopsWord) {
    Open();
    Edit()->setText(QString::fromStdString(LargeText()));
    FForm->ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_EQ(HintPanel(), "已停止生成字符画。");
    FForm->ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    WaitForWholeText();
    EXPECT_EQ(HintPanel(), "");
    QTest::keyClick(Edit(), Qt::Key_Escape);
    FForm->ToolsMenuTxtOutClick();  // and so does a new picture that gives way to it
    EXPECT_EQ(HintPanel(), "");
}

TEST_F(MainFormTest, RunningOutOfMemoryIsReportedInChinese) {
    const QString shown =
        CriticalBoxText([] { quillmere::RunGuarded([] { throw std::bad_alloc(); }); });
    EXPECT_EQ(shown, "内存不足，操作没有完成。");
}

}  // namespace
}  // namespace quillmere_test
