#include "SkinsDown.h"

#include <functional>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Main.h"
#include "SkinData.h"
#include "SkinServer.h"

namespace {

namespace fs = std::filesystem;
using quillmere::test::FolderNames;
using quillmere::test::ReadAll;
using quillmere::test::SkinServer;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

QString Sheet(const std::string& colour) {
    return QString::fromStdString("QListWidget { color: " + colour + "; }");
}

// Records every text the status label shows on screen, in the order it was painted.
class PaintedTexts final : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }

    QStringList Texts;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FLabel && event->type() == QEvent::Paint &&
            (Texts.isEmpty() || Texts.back() != FLabel->text())) {
            Texts.push_back(FLabel->text());
        }
        return false;
    }

private:
    QLabel* FLabel;
};

// A program folder of its own with a Skins folder inside, and the skin manager over it.
class SkinsDownTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(Skins()); }
    void TearDown() override {
        FForm.reset();
        qApp->setStyleSheet(QString());
    }

    fs::path Skins() const { return FProgram.Path() / "Skins"; }
    QString SkinPath(const std::string& name) const {
        return QString::fromStdString((Skins() / name).string());
    }
    void AddSkin(const std::string& name, const std::string& colour) {
        WriteAll(Skins() / name, Sheet(colour).toStdString());
    }

    TSkinsDownForm& Open() {
        FForm = std::make_unique<TSkinsDownForm>(QString::fromStdString(FProgram.Path().string()),
                                                 FSkinData, nullptr,
                                                 QString::fromStdString(ListAddress()));
        FForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        return *FForm;
    }

    template <typename T>
    T* Child(const char* name) {
        T* child = FForm->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QListWidget* List() { return Child<QListWidget>("ListBox"); }
    QString Tip() { return Child<QLabel>("TipsLbl")->text(); }
    void Press(const char* button) {
        QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton);
    }
    QStringList Entries() {
        QStringList entries;
        for (int row = 0; row < List()->count(); ++row) entries << List()->item(row)->text();
        entries.sort();
        return entries;
    }
    void ClickEntry(const QString& entry) {
        const auto found = List()->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(found.front()).center());
    }

    std::string ListAddress() const { return FServer.Url("/skins/skinslist.txt"); }

    SkinServer FServer;
    TempFolder FProgram;
    quillmere::SkinData FSkinData;
    std::unique_ptr<TSkinsDownForm> FForm;
};

// ---- The skin manager: list, apply, delete ----

TEST_F(SkinsDownTest, TheDialogAsDesigned) {
    TSkinsDownForm& form = Open();
    EXPECT_EQ(form.windowTitle(), "皮肤管理器");
    EXPECT_EQ(form.size(), QSize(337, 219));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(List()->geometry(), QRect(8, 10, 201, 177));
    EXPECT_EQ(Child<QPushButton>("DownBt")->geometry(), QRect(248, 10, 75, 25));
    EXPECT_EQ(Child<QPushButton>("RefleshBt")->geometry(), QRect(248, 45, 75, 25));
    EXPECT_EQ(Child<QPushButton>("DeleteBt")->geometry(), QRect(248, 79, 75, 25));
    EXPECT_EQ(Child<QPushButton>("Closebt")->geometry(), QRect(248, 114, 75, 25));
    EXPECT_EQ(Child<QCheckBox>("DownAllChk")->text(), "下载全部皮肤");
    EXPECT_EQ(Child<QCheckBox>("OverrideChk")->text(), "覆盖本地皮肤");
    EXPECT_FALSE(Child<QCheckBox>("DownAllChk")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("OverrideChk")->isChecked());
    EXPECT_EQ(Child<QLabel>("TipsLbl")->geometry(), QRect(8, 197, 321, 14));
    EXPECT_EQ(Child<QLabel>("TipsLbl")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    for (const char* name : {"DownBt", "RefleshBt", "DeleteBt", "Closebt"}) {
        EXPECT_FALSE(Child<QPushButton>(name)->autoDefault()) << name;
    }
    // Tab order: list, 下载, 删除, 关闭, 刷新, 覆盖, 下载全部.
    QStringList order;
    QWidget* widget = List();
    for (int i = 0; i < 7; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus) widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    EXPECT_EQ(order, QStringList({"ListBox", "DownBt", "DeleteBt", "Closebt", "RefleshBt",
                                  "OverrideChk", "DownAllChk"}));
}

TEST_F(SkinsDownTest, ListsThePlainSkinFilesAndCountsThem) {
    for (const char* name : {"a.skn", "b.SKN", "c.skn.old", ".d.skn", "e.txt"}) {
        AddSkin(name, "red");
    }
    fs::create_directory(Skins() / "f.skn");
    Open();
    EXPECT_EQ(Entries(), QStringList({"a.skn", "c.skn.old"}));
    EXPECT_EQ(Tip(), "总共2种皮肤，请选用...");
    EXPECT_EQ(FForm->SkinFile(), "");
}

TEST_F(SkinsDownTest, AnEmptyOrMissingSkinsFolderIsToldInTheStatusLine) {
    Open();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Tip(), "总共0种皮肤，请选用...");

    fs::remove(Skins());
    FForm.reset();
    Open();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Tip(), "皮肤文件夹不存在，请重新安装本软件！");
}

TEST_F(SkinsDownTest, AFolderThatGoesAwayLeavesTheListAsItWas) {
    AddSkin("a.skn", "red");
    Open();
    ClickEntry("a.skn");
    ASSERT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
    fs::remove_all(Skins());
    Press("RefleshBt");
    EXPECT_EQ(Entries(), QStringList({"a.skn"}));
    EXPECT_EQ(Tip(), "皮肤文件夹不存在，请重新安装本软件！");
    EXPECT_EQ(FForm->SkinFile(), "");
}

TEST_F(SkinsDownTest, EveryChoiceAppliesAtOnceAndTheLastOneIsReturned) {
    AddSkin("a.skn", "red");
    AddSkin("b.skn", "green");
    AddSkin("c.skn", "blue");
    Open();
    ClickEntry("a.skn");
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
    EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
    ClickEntry("b.skn");
    EXPECT_EQ(qApp->styleSheet(), Sheet("green"));
    EXPECT_EQ(FForm->SkinFile(), SkinPath("b.skn"));

    // Stepping through the list with the arrow keys applies each skin in turn.
    const int row = List()->currentRow();
    const int step = row == 0 ? 1 : -1;
    const Qt::Key key = step == 1 ? Qt::Key_Down : Qt::Key_Up;
    QTest::keyClick(List(), key);
    const QString reached = List()->item(row + step)->text();
    EXPECT_EQ(FForm->SkinFile(), SkinPath(reached.toStdString()));
    EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(ReadAll(Skins() / reached.toStdString())));
    QTest::keyClick(List(), key == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(FForm->SkinFile(), SkinPath("b.skn"));
    EXPECT_EQ(qApp->styleSheet(), Sheet("green"));
}

TEST_F(SkinsDownTest, ARefreshForgetsTheChoiceButKeepsTheLook) {
    AddSkin("a.skn", "red");
    Open();
    ClickEntry("a.skn");
    Press("RefleshBt");
    EXPECT_EQ(FForm->SkinFile(), "");
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
    EXPECT_TRUE(List()->selectedItems().isEmpty());
}

TEST_F(SkinsDownTest, AnEntryWhoseFileWentOrCannotBeAppliedChangesNothing) {
    AddSkin("a.skn", "red");
    AddSkin("gone.skn", "green");
    WriteAll(Skins() / "broken.skn", "QListWidget { color: blue;");
    Open();
    ClickEntry("a.skn");
    fs::remove(Skins() / "gone.skn");
    ClickEntry("gone.skn");
    ClickEntry("broken.skn");
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
    EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
}

TEST_F(SkinsDownTest, DeletingIsNotAskedAndKeepsTheChoice) {
    AddSkin("a.skn", "red");
    AddSkin("b.skn", "green");
    Open();
    ClickEntry("a.skn");
    Press("DeleteBt");
    EXPECT_FALSE(fs::exists(Skins() / "a.skn"));
    EXPECT_EQ(Entries(), QStringList({"b.skn"}));
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
    EXPECT_EQ(Tip(), "总共2种皮肤，请选用...");  // the count is not brought up to date

    // With nothing selected, 删除 does nothing.
    Press("DeleteBt");
    EXPECT_EQ(Entries(), QStringList({"b.skn"}));
    EXPECT_TRUE(fs::exists(Skins() / "b.skn"));
}

TEST_F(SkinsDownTest, AFileThatCannotBeDeletedOnlyLeavesTheList) {
    AddSkin("a.skn", "red");
    AddSkin("b.skn", "green");
    Open();
    ClickEntry("a.skn");
    // Something that no deletion of a file removes now stands under that name.
    fs::remove(Skins() / "a.skn");
    fs::create_directories(Skins() / "a.skn" / "inside");
    Press("DeleteBt");
    EXPECT_EQ(Entries(), QStringList({"b.skn"}));
    EXPECT_TRUE(fs::is_directory(Skins() / "a.skn" / "inside"));
    EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
    ClickEntry("b.skn");
    EXPECT_EQ(FForm->SkinFile(), SkinPath("b.skn"));
}

// ---- The main window's command ----

// Runs `steps` on the skin manager as soon as it is open, then closes it with 关闭.
void WhenTheSkinManagerOpens(std::function<void(TSkinsDownForm&)> steps) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, steps] {
        auto* form = qobject_cast<TSkinsDownForm*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        steps(*form);
        QTest::mouseClick(form->findChild<QPushButton*>("Closebt"), Qt::LeftButton);
    });
    poll->start();
}

QListWidget* ListOf(TSkinsDownForm& form) { return form.findChild<QListWidget*>("ListBox"); }

void Click(TSkinsDownForm& form, const QString& entry) {
    QListWidget* list = ListOf(form);
    const auto found = list->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
}

class SkinsCommandTest : public SkinsDownTest {
protected:
    TMainForm& OpenMainWindow() {
        InitAppInfo(QString::fromStdString(FProgram.Path().string()));
        FMain = std::make_unique<TMainForm>();
        FMain->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
        FMain->FOptions.SkinName = "/earlier/choice.skn";
        return *FMain;
    }
    void TearDown() override {
        FMain.reset();
        SkinsDownTest::TearDown();
    }

    std::unique_ptr<TMainForm> FMain;
};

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
