/*
 * Drives the skin manager dialog, TSkinsDownForm, through the SkinsDownTest fixture. Each test
 * writes skin files into the fixture's Skins folder, opens the dialog, clicks entries, keys and
 * buttons with QTest, and then checks four things: the sorted list, the status label, qApp's style
 * sheet and SkinFile(). Choosing an entry applies its sheet to the whole application at once.
 * SkinFile() reports the last applied choice. The fixture's TearDown clears the application style
 * sheet, so no look carries over from one test to the next.
 */
#include "SkinsDown.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "NamedChild.h"
#include "QStringPrinter.h"
#include "SkinServer.h"
#include "SkinsDownFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere::test::skins;
using quillmere::test::FolderNames;
using quillmere::test::ReadAll;
using quillmere::test::SkinServer;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// ---- The skin manager: list, apply, delete ----

TEST_F(SkinsDownTest, TheDialogAsDesigned) {
    // Open() has already waited for the window to be exposed, so geometry and fonts are final
    // here.
    TSkinsDownForm& form = Open();
    EXPECT_EQ(form.windowTitle(), "皮肤管理器");
    EXPECT_EQ(form.font().family(), "宋体");
    EXPECT_EQ(form.font().pixelSize(), 14);
    EXPECT_EQ(form.size(), QSize(337, 219));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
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
    // As designed, but as tall as the serif face of its Latin letters needs (14 designed).
    EXPECT_EQ(Child<QLabel>("TipsLbl")->geometry(), QRect(8, 197, 321, 16));
    EXPECT_EQ(Child<QLabel>("TipsLbl")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // None of the buttons may act as a dialog default.
    for (const char* name : {"DownBt", "RefleshBt", "DeleteBt", "Closebt"}) {
        EXPECT_FALSE(Child<QPushButton>(name)->autoDefault()) << name;
    }
    // Tab order: list, 下载, 删除, 关闭, 刷新, 覆盖, 下载全部.
    QStringList order;
    // Starts at the list and walks the focus chain, which is the tab order. Widgets that take no
    // focus, such as the labels, are skipped, and seven focusable names are collected.
    QWidget* widget = List();
    for (int i = 0; i < 7; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus) widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    EXPECT_EQ(order, QStringList({"ListBox", "DownBt", "DeleteBt", "Closebt", "RefleshBt",
                                  "OverrideChk", "DownAllChk"}));
}

TEST_F(SkinsDownTest, ListsThePlainSkinFilesAndCountsThem) {
    // Only a.skn and c.skn.old qualify. The match on ".skn" is case-sensitive and need not be at
    // the end. Hidden names, other extensions and the folder named f.skn below are left out.
    for (const char* name : {"a.skn", "b.SKN", "c.skn.old", ".d.skn", "e.txt"}) {
        AddSkin(name, "red");
    }
    fs::create_directory(Skins() / "f.skn");
    Open();
    EXPECT_EQ(Entries(), QStringList({"a.skn", "c.skn.old"}));
    EXPECT_EQ(Tip(), "总共2种皮肤，请选用...");
    // Listing chooses nothing, so there is no skin to hand back yet.
    EXPECT_EQ(FForm->SkinFile(), "");
}

TEST_F(SkinsDownTest, AnEmptyOrMissingSkinsFolderIsToldInTheStatusLine) {
    Open();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(Tip(), "总共0种皮肤，请选用...");

    // The dialog reads the folder when it opens, so the form is rebuilt after the folder is
    // removed.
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
    // Refreshing a vanished folder keeps the old entries but drops the choice and shows the
    // missing-folder text.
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
    ClickEntry(List()->item(0)->text());
    // Compares against the file's own bytes, so the check holds whatever colour each row was
    // given.
    const auto expectApplied = [this](int row) {
        const std::string name = List()->item(row)->text().toStdString();
        EXPECT_EQ(FForm->SkinFile(), SkinPath(name));
        EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(ReadAll(Skins() / name)));
    };
    QTest::keyClick(List(), Qt::Key_Down);
    expectApplied(1);
    QTest::keyClick(List(), Qt::Key_Down);
    expectApplied(2);
    QTest::keyClick(List(), Qt::Key_Up);
    expectApplied(1);
}

// With nothing selected (just opened, after 刷新, after 删除), the first arrow key, down or up,
// chooses the first skin, although the list marks a current row of its own when it takes the
// focus; the next step down goes on to the second.
TEST_F(SkinsDownTest, AnArrowKeyWithNothingSelectedChoosesTheFirstSkin) {
    // Each situation is tried with both keys. Every pass re-adds the three skins, because the
    // delete situation removes one, and Open() replaces the previous form.
    const std::vector<std::pair<const char*, std::function<void()>>> situations = {
        {"opened", [] {}},
        {"after 刷新", [this] { Press("RefleshBt"); }},
        {"after 删除",
         [this] {
             // Row 2 is deleted, which leaves rows 0 and 1 for the checks below.
             ClickEntry(List()->item(2)->text());
             Press("DeleteBt");
         }},
    };
    for (const auto& [situation, arrange] : situations) {
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
            SCOPED_TRACE(std::string(situation) + (key == Qt::Key_Down ? " Down" : " Up"));
            AddSkin("a.skn", "red");
            AddSkin("b.skn", "green");
            AddSkin("c.skn", "blue");
            TSkinsDownForm& form = Open();
            // Cleared so that the check below can only pass if the key press applied a skin.
            qApp->setStyleSheet(QString());
            form.activateWindow();
            // Keyboard focus reaches the list only in the active window.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            arrange();
            List()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([this] { return List()->hasFocus(); }));
            // Confirms the precondition: the situation left nothing selected.
            ASSERT_TRUE(List()->selectedItems().isEmpty());
            const QString first = List()->item(0)->text();
            QTest::keyClick(List(), key);
            EXPECT_EQ(List()->currentRow(), 0);
            EXPECT_TRUE(List()->item(0)->isSelected());
            EXPECT_EQ(FForm->SkinFile(), SkinPath(first.toStdString()));
            EXPECT_EQ(qApp->styleSheet(),
                      QString::fromStdString(ReadAll(Skins() / first.toStdString())));
            // The step after that moves on to row 1 and does not stay on row 0.
            QTest::keyClick(List(), Qt::Key_Down);
            EXPECT_EQ(FForm->SkinFile(), SkinPath(List()->item(1)->text().toStdString()));
        }
    }
}

// 刷新 shows the list from its first entry, also when the list was scrolled to its end and the
// last entry deleted.
TEST_F(SkinsDownTest, ARefreshShowsTheTopOfTheList) {
    // Numbers 10 to 39 give 30 two-digit names, so the sorted list order matches the number order.
    for (int number = 10; number < 40; ++number) {
        AddSkin("s" + std::to_string(number) + ".skn", "red");
    }
    Open();
    QListWidget* list = List();
    // Without a scroll range the test would prove nothing about scrolling back.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);  // more entries than fit
    QListWidgetItem* last = list->item(list->count() - 1);
    list->scrollToItem(last);
    ClickEntry(last->text());
    ASSERT_GT(list->verticalScrollBar()->value(), 0);
    Press("DeleteBt");
    Press("RefleshBt");
    // 30 files less the one deleted.
    EXPECT_EQ(list->count(), 29);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // Row 0 sits at the very top, and the point (2, 2) lands on it.
    EXPECT_EQ(list->visualItemRect(list->item(0)).top(), 0);
    EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 0);
}

TEST_F(SkinsDownTest, ARefreshForgetsTheChoiceButKeepsTheLook) {
    AddSkin("a.skn", "red");
    Open();
    ClickEntry("a.skn");
    // Refreshing forgets the choice, but the applied look stays.
    Press("RefleshBt");
    EXPECT_EQ(FForm->SkinFile(), "");
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
    EXPECT_TRUE(List()->selectedItems().isEmpty());
}

TEST_F(SkinsDownTest, AnEntryWhoseFileWentOrCannotBeAppliedChangesNothing) {
    AddSkin("a.skn", "red");
    AddSkin("gone.skn", "green");
    // An unclosed brace makes this a sheet that cannot be applied.
    WriteAll(Skins() / "broken.skn", "QListWidget { color: blue;");
    Open();
    ClickEntry("a.skn");
    // Removed after the list was read, so its entry is still there to click.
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
    // Deleting asks no question. The selection is cleared, the earlier choice and look stay, and
    // the count in the label is not brought up to date.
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
    // A folder with content under the name, so deleting it as a file must fail. The entry still
    // leaves the list.
    fs::create_directories(Skins() / "a.skn" / "inside");
    Press("DeleteBt");
    EXPECT_EQ(Entries(), QStringList({"b.skn"}));
    EXPECT_TRUE(fs::is_directory(Skins() / "a.skn" / "inside"));
    EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn"));
    ClickEntry("b.skn");
    EXPECT_EQ(FForm->SkinFile(), SkinPath("b.skn"));
}

// ---- Names that are not plain text ----

TEST_F(SkinsDownTest, EveryNameIsShownDistinctlyAndUsedExactly) {
    struct Name {
        std::string Raw;
        QString Shown;
        bool Storable;
    };
    const std::vector<Name> names = {
        {"\xff\xfe.skn", "\\xFF\\xFE.skn", false},
        {"\xEF\xBF\xBD\xEF\xBF\xBD.skn", "\\u{FFFD}\\u{FFFD}.skn", true},  // really "��.skn"
        {"\xBA\xA3\xD1\xF3.skn", "\\xBA\\xA3\\xD1\\xF3.skn", false},       // 海洋 in GBK
        {"海洋.skn", "海洋.skn", true},
        {"a\tb.skn", "a\\u{9}b.skn", false},
        {"a\nb.skn", "a\\u{A}b.skn", false},
    };
    QStringList shown;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Colours #000010 to #000015 are all different, so each click's sheet shows which file was
        // read.
        AddSkin(names[i].Raw, "#0000" + std::to_string(10 + i));
        shown << names[i].Shown;
    }
    shown.sort();
    Open();
    EXPECT_EQ(Entries(), shown);

    // A storable choice is made first. An empty SkinFile() for an unstorable name then shows that
    // the choice was dropped, not that none was ever made.
    ClickEntry("海洋.skn");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& name = names[i];
        ClickEntry(name.Shown);
        EXPECT_EQ(qApp->styleSheet(), Sheet("#0000" + std::to_string(10 + i))) << name.Raw;
        // A name the settings file cannot keep exactly is applied but not handed back.
        EXPECT_EQ(FForm->SkinFile(), name.Storable ? SkinPath(name.Raw) : QString()) << name.Raw;
    }

    // 删除 takes exactly the file listed, not its look-alike.
    ClickEntry("\\xFF\\xFE.skn");
    Press("DeleteBt");
    ClickEntry("a\\u{A}b.skn");
    Press("DeleteBt");
    std::vector<std::string> left;
    for (const Name& name : names) {
        // Only the two deleted raw names may be gone from the folder; the others must remain byte
        // for byte.
        if (name.Raw != "\xff\xfe.skn" && name.Raw != "a\nb.skn") left.push_back(name.Raw);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FolderNames(Skins()), left);
}

}  // namespace
