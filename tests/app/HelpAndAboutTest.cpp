#include <optional>
#include <vector>

#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "FacesDrawing.h"
#include "FakeOpener.h"
#include "MainFormFixture.h"
#include "ModalDialog.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "WebAddresses.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::MainFormTest;

#ifdef _WIN32
// Stands in for the desktop, which on Windows is the shell that QDesktopServices hands addresses
// to: records every address the program asks it to open.
class DesktopRecorder final : public QObject {
    Q_OBJECT

public:
    DesktopRecorder() {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        }
    }
    ~DesktopRecorder() override {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }

    // What was opened; the shell is asked at once, so there is nothing to wait for.
    QList<QUrl> Opened(qsizetype = 0) const { return FOpened; }

public slots:
    void Open(const QUrl& url) { FOpened.append(url); }

private:
    QList<QUrl> FOpened;
};
#else
// Stands in for the desktop, which on Linux is its opener, xdg-open.
using DesktopRecorder = quillmere::test::FakeOpener;
#endif

QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions()) captions.append(action->text());
    return captions;
}

TEST_F(MainFormTest, CommonTextMenuHoldsTheEightTextsAfterEveryClick) {
    Open();
    auto* button = Child<QPushButton>("ConstStrBt");
    auto* menu = Child<QMenu>("ConstStrPopupMenu");
    const QStringList expected = {"顶之", "你好", "㊣", "搞", "支持", "牛", "好", "OK"};
    for (int click = 0; click < 2; ++click) {
        button->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        EXPECT_EQ(Captions(menu), expected);
        menu->hide();
    }
}

TEST_F(MainFormTest, CommonTextMenuOpensAtTheMousePointer) {
    Open();
    QCursor::setPos(FForm->mapToGlobal(QPoint(150, 200)));
    const QPoint pointer = QCursor::pos();
    auto* button = Child<QPushButton>("ConstStrBt");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);  // pressed from the keyboard
    auto* menu = Child<QMenu>("ConstStrPopupMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), pointer);
    menu->hide();
}

TEST_F(MainFormTest, PickingACommonTextReplacesTheInputAndRendersIt) {
    TMainForm& form = Open();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Edit()->setText("something else");
    Child<QPushButton>("ConstStrBt")->click();
    auto* menu = Child<QMenu>("ConstStrPopupMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    menu->actions().at(7)->trigger();
    EXPECT_EQ(Edit()->text(), "OK");
    EXPECT_EQ(Memo()->Text(), Expected("OK", true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit()->hasFocus(); }));
    menu->hide();
}

TEST(HelpFile, LiesBesideTheProgramWithOneSeparator) {
    EXPECT_EQ(quillmere::HelpFilePath("/"), "/ZORVEX.CHM");
    EXPECT_EQ(quillmere::HelpFilePath("/opt/quillmere"), "/opt/quillmere/ZORVEX.CHM");
}

// A desktop of its own in a temporary folder, with a CHM reader or without one, and with a web
// browser or without one.
class DesktopFolders final {
public:
    explicit DesktopFolders(bool chmReader, bool browser = true) {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) {
            FEnvironment.Set(name, (FRoot.Path() / name).string());
        }
        FEnvironment.Set("XDG_DATA_DIRS", (FRoot.Path() / "system").string());
        FEnvironment.Unset("XDG_CURRENT_DESKTOP");
        const fs::path applications = FRoot.Path() / "system/applications";
        fs::create_directories(applications);
        if (browser) {
            quillmere::test::WriteAll(
                applications / "viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                "MimeType=text/html;\n");
        }
        if (chmReader) {
            quillmere::test::WriteAll(applications / "chm-reader.desktop",
                                      "[Desktop Entry]\nType=Application\nName=CHM\n"
                                      "Exec=chm-reader %f\nMimeType=application/x-chm;\n");
        }
    }

private:
    quillmere::test::TempFolder FRoot;
    quillmere::test::ScopedEnvironment FEnvironment;
};

TEST_F(MainFormTest, HelpAndHomePageAreHandedToTheDesktop) {
    TMainForm& form = Open();
    DesktopRecorder desktop;
    const QString dir = QString::fromStdString(FDir.generic_string());
    quillmere::test::WriteAll(FDir / "ZORVEX.CHM", "ITSF");
    fs::create_directories(FDir / "help");
    quillmere::test::WriteAll(FDir / "help/index.html", "<!DOCTYPE html>");
    // The HTML pages in the web browser, whether or not a CHM reader is installed: the readers
    // lay Chinese text out badly.
    // Each one handed over before the next, so that the order shows.
    {
        const DesktopFolders withReader(true);
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_EQ(desktop.Opened(1).size(), 1);
    }
    {
        const DesktopFolders withoutReader(false);
        Action("HelpMenuTopic")->trigger();
        EXPECT_EQ(desktop.Opened(2).size(), 2);
    }
    Action("HelpMenuWeb")->trigger();
#ifdef _WIN32
    // Windows has a reader for the compiled help, and opens it through the shell.
    const QUrl help = QUrl::fromLocalFile(dir + "/ZORVEX.CHM");
#else
    const QUrl help = QUrl::fromLocalFile(dir + "/help/index.html");
#endif
    const QList<QUrl> opened = desktop.Opened(3);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], help);
    EXPECT_EQ(opened[1], help);
    EXPECT_EQ(opened[2], QUrl(quillmere::MakerHomePage));
    EXPECT_TRUE(opened[2].host().endsWith("example.com"));
}

// When nothing can open the help, F1 says so in a message box that names the help file, and the
// window goes on; the file's path reads right in it. The desktop's opener may fail after it
// started (an HTML handler that does not work): its exit status counts.
TEST_F(MainFormTest, HelpThatCannotBeOpenedIsToldInAMessageBoxNamingIt) {
    enum class Opener { Opens, Fails, Missing };
    struct Case {
        const char* Name;
        bool Pages;           // the HTML pages are there
        bool Browser;         // the desktop has an application for web pages
        Opener Desktop;       // what the desktop's opener does
        const char* Message;  // the message box's text, with %1 for the file
    };
    const char* nothingOpens =
        "无法打开“%1”：桌面没有可以打开它的程序（需要 xdg-utils 和网页浏览器）。";
    const std::vector<Case> cases = {
        {"no help pages", false, true, Opener::Opens, "找不到文件“%1”，请重新安装本软件。"},
        {"no web browser", true, false, Opener::Opens,
         "没有可以打开“%1”的程序，请安装网页浏览器。"},
        {"no opener", true, true, Opener::Missing, nothingOpens},
        {"the opener fails", true, true, Opener::Fails, nothingOpens},
    };
    TMainForm& form = Open();
    const QString pages = QString::fromStdString((FDir / "help/index.html").string());
    for (const Case& c : cases) {
        fs::remove_all(FDir / "help");
        if (c.Pages) {
            fs::create_directories(FDir / "help");
            quillmere::test::WriteAll(FDir / "help/index.html", "<!DOCTYPE html>");
        }
        const DesktopFolders desktop(true, c.Browser);
        std::optional<quillmere::test::FakeOpener> opener;
        // Without an opener of the test's, nothing the desktop has is on the path.
        quillmere::test::ScopedEnvironment noOpener;
        if (c.Desktop == Opener::Missing) {
            noOpener.Set("PATH", (FDir / "no-programs").string());
        } else {
            opener.emplace(c.Desktop == Opener::Fails ? 4 : 0);
        }
        QString shown;
        QStringList pathFaces;
        QStringList wordFaces;
        bool seen = false;
        quillmere::test::WhenModalDialogOpens<QMessageBox>([&](QMessageBox& box) {
            seen = true;
            shown = box.text();
            auto* text = box.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(text, nullptr);
            pathFaces = quillmere::test::FacesDrawing(pages, text->font());
            wordFaces =
                quillmere::test::FacesDrawing(QStringLiteral("无法打开找不到文件"), text->font());
        });
        Action("HelpMenuTopic")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen; })) << c.Name;
        EXPECT_EQ(shown, QString::fromUtf8(c.Message).arg(pages)) << c.Name;
        EXPECT_EQ(pathFaces, QStringList({"DejaVu Serif Condensed"})) << c.Name;
        EXPECT_EQ(wordFaces, QStringList({"AR PL UMing CN"})) << c.Name;
        if (opener) {
            const QList<QUrl> asked = opener->Opened(c.Desktop == Opener::Fails ? 1 : 0);
            // The opener is asked only when the help is there and something can open it.
            EXPECT_EQ(asked, c.Desktop == Opener::Fails ? QList<QUrl>{QUrl::fromLocalFile(pages)}
                                                        : QList<QUrl>{})
                << c.Name;
        }
        EXPECT_TRUE(form.isVisible()) << c.Name;
    }
}

// Runs `check` on the about box that `opener` brings up.
void WithAboutBox(QWidget* opener, const std::function<void(QDialog*)>& check) {
    quillmere::test::InModalDialog([opener] { qobject_cast<QToolButton*>(opener)->click(); },
                                   check);
}

TEST_F(MainFormTest, AboutBoxShowsNameVersionDateAndOpensTwoPages) {
    Open();
    DesktopRecorder desktop;
    WithAboutBox(Button("HelpMenuAboutBt"), [&](QDialog* box) {
        EXPECT_EQ(box->windowTitle(), "关于");
        EXPECT_EQ(box->pos(), QPoint(290, 211));
        const auto label = [box](const char* name) {
            return box->findChild<QLabel*>(QString::fromLatin1(name));
        };
        EXPECT_EQ(label("SoftNameLbl")->text(), "Quillmere");
        EXPECT_EQ(label("VersionLbl")->text(), "发行版本: v1.00 正式版");
        EXPECT_EQ(label("DateLbl")->text(), "发行日期:2005年06月");
        EXPECT_EQ(label("WebSiteLbl")->text(), quillmere::MakerHomePage);
        EXPECT_EQ(label("CompanyImg")->pixmap().size(), QSize(160, 40));
        // The box and its labels in the window font, the name larger and bold.
        for (const char* name : {"VersionLbl", "DateLbl"}) {
            EXPECT_EQ(label(name)->font().family(), "宋体") << name;
            EXPECT_EQ(label(name)->font().pixelSize(), 14) << name;
        }
        // The name and the address, Latin letters alone, in a face that tells "l" from "1".
        for (const char* name : {"SoftNameLbl", "WebSiteLbl"}) {
            EXPECT_EQ(quillmere::test::FacesDrawing(label(name)->text(), label(name)->font()),
                      QStringList({"DejaVu Serif Condensed"}))
                << name;
        }
        EXPECT_EQ(label("WebSiteLbl")->font().pixelSize(), 14);
        EXPECT_LE(label("WebSiteLbl")->geometry().right(), box->width() - 4);
        EXPECT_EQ(label("SoftNameLbl")->font().pixelSize(), 19);
        EXPECT_TRUE(label("SoftNameLbl")->font().bold());
        // Each one handed over before the next, so that the order shows.
        QTest::mouseClick(label("CompanyImg"), Qt::LeftButton);
        EXPECT_EQ(desktop.Opened(1).size(), 1);
        QTest::mouseClick(label("WebSiteLbl"), Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible());
    });
    const QList<QUrl> opened = desktop.Opened(2);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(quillmere::MakerHomePage));
    EXPECT_EQ(opened[1], QUrl(quillmere::AuthorPage));
    EXPECT_NE(opened[0], opened[1]);

    WithAboutBox(Button("HelpMenuAboutBt"), [](QDialog* box) {
        box->findChild<QPushButton*>("CloseBt")->click();
        EXPECT_FALSE(box->isVisible());
    });
}

TEST_F(MainFormTest, EnterClosesTheAboutBoxWhileCloseHasTheFocus) {
    Open();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        WithAboutBox(Button("HelpMenuAboutBt"), [key](QDialog* box) {
            auto* close = box->findChild<QPushButton*>("CloseBt");
            ASSERT_TRUE(QTest::qWaitFor([close] { return close->hasFocus(); }));
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_FALSE(box->isVisible());
        });
    }
}

}  // namespace
}  // namespace quillmere_test

#include "HelpAndAboutTest.moc"
