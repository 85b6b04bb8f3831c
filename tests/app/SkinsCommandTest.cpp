// The main window's skin command: the skin manager it opens, and what reaches the settings.

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "MainFormFixture.h"
#include "ModalDialog.h"
#include "QStringPrinter.h"
#include "SettingsFile.h"
#include "SkinsDown.h"

namespace {

namespace fs = std::filesystem;
using quillmere::test::WriteAll;

QString Sheet(const std::string& colour) {
    return QString::fromStdString("QListWidget { color: " + colour + "; }");
}

// Runs `steps` on the skin manager as soon as it is open, then closes it with 关闭.
void WhenTheSkinManagerOpens(std::function<void(TSkinsDownForm&)> steps) {
    quillmere::test::WhenModalDialogOpens<TSkinsDownForm>([steps](TSkinsDownForm& form) {
        steps(form);
        QTest::mouseClick(form.findChild<QPushButton*>("Closebt"), Qt::LeftButton);
    });
}

QListWidget* ListOf(TSkinsDownForm& form) { return form.findChild<QListWidget*>("ListBox"); }

void Click(TSkinsDownForm& form, const QString& entry) {
    QListWidget* list = ListOf(form);
    const auto found = list->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
}

// The main window over a program folder with a Skins folder inside.
class SkinsCommandTest : public quillmere::test::MainFormTest {
protected:
    void SetUp() override { fs::create_directory(Skins()); }
    void TearDown() override {
        MainFormTest::TearDown();
        qApp->setStyleSheet(QString());
    }

    fs::path Skins() const { return FDir / "Skins"; }
    QString SkinPath(const std::string& name) const {
        return QString::fromStdString((Skins() / name).string());
    }
    void AddSkin(const std::string& name, const std::string& colour) {
        WriteAll(Skins() / name, Sheet(colour).toStdString());
    }

    // The window without a settings file, with a skin chosen earlier in the record.
    TMainForm& OpenMainWindow() {
        TMainForm& main = Show();
        main.FOptions.SkinName = "/earlier/choice.skn";
        return main;
    }
};

// Windows has no named pipes among its files (the build leaves this test out there).
#ifndef _WIN32
TEST_F(SkinsCommandTest, AStoredSkinNamingAPipeStillStartsTheWindow) {
    const fs::path pipe = FDir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WriteAll(Skins() / "pipe.skn", "QListWidget { image: url(" + pipe.string() + "); }");
    quillmere::TAppOptions options;
    options.SkinName = (Skins() / "pipe.skn").string();
    ASSERT_TRUE(quillmere::SaveOptions(FDir / "Quillmere.ini", options).Ok());
    // Should the window ever open the pipe, this writer lets it go on, and the test fails
    // instead of hanging.
    std::thread writer([&pipe] { close(open(pipe.c_str(), O_WRONLY)); });

    Show();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(FForm->SkinData.SkinFile().isEmpty());
    EXPECT_EQ(FForm->FOptions.SkinName, options.SkinName);  // kept for a later start all the same

    close(open(pipe.c_str(), O_RDONLY | O_NONBLOCK));  // the writer no longer waits
    writer.join();
}
#endif

// The skin manager opens centred over the main window, wherever that stands.
TEST_F(SkinsCommandTest, TheSkinManagerOpensCentredOverTheMainWindow) {
    TMainForm& main = OpenMainWindow();
    // Places where the whole window stays on the offscreen screen (800 × 600).
    for (const QPoint place : {QPoint(10, 20), QPoint(150, 100)}) {
        main.move(place);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.pos() == place; }));
        std::optional<QPoint> centre;
        WhenTheSkinManagerOpens(
            [&centre](TSkinsDownForm& form) { centre = form.frameGeometry().center(); });
        Action("FileMenuSkins")->trigger();
        ASSERT_TRUE(centre.has_value());
        const QPoint expected = main.frameGeometry().center();
        EXPECT_LE((*centre - expected).manhattanLength(), 2)
            << centre->x() << "," << centre->y() << " for " << expected.x() << "," << expected.y();
    }
}

TEST_F(SkinsCommandTest, TheChosenSkinIsKeptInTheSettings) {
    AddSkin("a.skn", "red");
    AddSkin("b.skn", "green");
    TMainForm& main = OpenMainWindow();
    WhenTheSkinManagerOpens([&main](TSkinsDownForm& form) {
        EXPECT_EQ(form.parentWidget(), &main);
        Click(form, "b.skn");
    });
    QTest::keyClick(&main, Qt::Key_F11);
    EXPECT_EQ(main.FOptions.SkinName, SkinPath("b.skn").toStdString());
    EXPECT_EQ(qApp->styleSheet(), Sheet("green"));
    EXPECT_EQ(main.SkinData.SkinFile(), SkinPath("b.skn"));
}

TEST_F(SkinsCommandTest, NoChoiceSinceTheLastRefreshKeepsTheStoredSkin) {
    AddSkin("a.skn", "red");
    TMainForm& main = OpenMainWindow();
    struct Way {
        const char* Name;
        std::function<void(TSkinsDownForm&)> Steps;
        std::function<void()> Open;
    };
    const std::vector<Way> ways = {
        {"皮肤 button, click, 刷新",
         [](TSkinsDownForm& form) {
             Click(form, "a.skn");
             QTest::mouseClick(form.findChild<QPushButton*>("RefleshBt"), Qt::LeftButton);
         },
         [&main] {
             QTest::mouseClick(main.findChild<QToolButton*>("FileMenuSkinsBt"), Qt::LeftButton);
         }},
        {"menu item, closed untouched", [](TSkinsDownForm&) {},
         [&main] { main.findChild<QAction*>("FileMenuSkins")->trigger(); }},
    };
    for (const Way& way : ways) {
        WhenTheSkinManagerOpens(way.Steps);
        way.Open();
        EXPECT_EQ(main.FOptions.SkinName, "/earlier/choice.skn") << way.Name;
    }
    // The skin clicked before the refresh stays in force all the same.
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
}

TEST_F(SkinsCommandTest, DeletingTheChosenSkinStillReturnsIt) {
    AddSkin("a.skn", "red");
    TMainForm& main = OpenMainWindow();
    WhenTheSkinManagerOpens([](TSkinsDownForm& form) {
        Click(form, "a.skn");
        QTest::mouseClick(form.findChild<QPushButton*>("DeleteBt"), Qt::LeftButton);
    });
    QTest::keyClick(&main, Qt::Key_F11);
    EXPECT_EQ(main.FOptions.SkinName, SkinPath("a.skn").toStdString());
    EXPECT_FALSE(fs::exists(Skins() / "a.skn"));
}

}  // namespace
