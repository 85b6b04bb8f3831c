#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "MainFormFixture.h"
#include "WebAddresses.h"

namespace quillmere_test {
namespace {

// Stands in for the desktop: records every address the program asks it to open.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    UrlRecorder() {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        }
    }
    ~UrlRecorder() override {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.append(url); }
};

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
    EXPECT_EQ(Memo()->toPlainText(), Expected("OK", true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit()->hasFocus(); }));
    menu->hide();
}

TEST(HelpFile, LiesBesideTheProgramWithOneSeparator) {
    EXPECT_EQ(HelpFilePath("/"), "/ZORVEX.CHM");
    EXPECT_EQ(HelpFilePath("/opt/quillmere"), "/opt/quillmere/ZORVEX.CHM");
}

TEST_F(MainFormTest, HelpAndHomePageAreHandedToTheDesktop) {
    TMainForm& form = Open();
    UrlRecorder desktop;
    QTest::keyClick(&form, Qt::Key_F1);
    Action("HelpMenuWeb")->trigger();
    ASSERT_EQ(desktop.Opened.size(), 2);
    EXPECT_EQ(desktop.Opened[0],
              QUrl::fromLocalFile(QString::fromStdString(FDir.string()) + "/ZORVEX.CHM"));
    EXPECT_EQ(desktop.Opened[1], QUrl(AppInfo.WebSite));
    EXPECT_EQ(AppInfo.WebSite, quillmere::MakerHomePage);
    EXPECT_TRUE(QUrl(AppInfo.WebSite).host().endsWith("example.com"));
}

// Runs `check` on the about box once it is open, then lets `close` shut it.
void WithAboutBox(QWidget* opener, const std::function<void(QDialog*)>& check) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        check(box);
        if (box->isVisible()) box->reject();
    });
    qobject_cast<QToolButton*>(opener)->click();
    EXPECT_TRUE(seen);
}

TEST_F(MainFormTest, AboutBoxShowsNameVersionDateAndOpensTwoPages) {
    Open();
    UrlRecorder desktop;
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
        QTest::mouseClick(label("CompanyImg"), Qt::LeftButton);
        QTest::mouseClick(label("WebSiteLbl"), Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible());
    });
    ASSERT_EQ(desktop.Opened.size(), 2);
    EXPECT_EQ(desktop.Opened[0], QUrl(quillmere::MakerHomePage));
    EXPECT_EQ(desktop.Opened[1], QUrl(quillmere::AuthorPage));
    EXPECT_NE(desktop.Opened[0], desktop.Opened[1]);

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
