/*
 * Drives the real options dialog, TOptionsForm, through Qt Test. Each test builds the dialog from
 * a TAppOptions record, shows it and waits until it is active. It then checks the layout, the
 * focus order, the two fill-text lists with their edit boxes, the font list and the size box.
 * ClickOk checks the accepted result and returns the dialog's FOptions, which the tests compare
 * with what went in. The fixture holds one dialog at a time, and each Open destroys the previous
 * one and starts afresh.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include "AppOptionsPrinter.h"
#include "NamedChild.h"
#include "Options.h"
#include "OptionsDialogInput.h"
#include "QuillmereApplication.h"
#include "SettingsFile.h"
#include "TempFolder.h"

namespace {

using quillmere::TAppOptions;
using quillmere::test::BlankEntry;
using quillmere::test::HashEntry;
using quillmere::test::Pick;
using quillmere::test::Retype;

// The entries both character lists offer, in order.
const QStringList Choices = {".", "顶", "！", "■", "▲", "▇", "〓", "《", "＠", "▓", "●", "△",
                             "★", "※",  " ",  "~", "=", "-", "*",  "^",  "$",  "#", "@"};

// A record in which every field differs from a first run's.
TAppOptions Stored() {
    // Tests compare the record the dialog gives back on OK with this one, so a field the dialog
    // drops or resets shows up as a mismatch.
    TAppOptions options;
    options.OpenLast = true;
    options.LastDoc = "doc.txt";
    options.SkinName = "Skins/none.skn";
    options.FontName = "Quillmere Grid";
    options.FontHeight = 15;
    options.Horizontal = false;
    options.SolidText = "@";
    options.BlankText = "-";
    return options;
}

template <typename T>
T* Child(QWidget& parent, const char* name) {
    return quillmere::test::NamedChild<T>(&parent, name);
}

// Lets events run until `condition` holds; false if it never does. Qt Test's QTRY_ macros are
// not used: under GoogleTest their failures go unreported.
bool Eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition); }

// The named control that holds the keyboard focus; a spin box's inner edit counts as the box.
QString FocusedControl() {
    // Walks up from the focus widget to the first ancestor with a name. Qt names its own inner
    // widgets with a "qt_" prefix, such as a spin box's line edit, so those are skipped.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
            return widget->objectName();
        }
    }
    // Empty when nothing has focus or no ancestor has a usable name.
    return {};
}

// --- The dialog on its own -------------------------------------------------------------------

class OptionsForm : public ::testing::Test {
protected:
    TOptionsForm& Open(const TAppOptions& options) {
        // Assigning to FForm destroys any dialog from an earlier Open in the same test.
        FForm = std::make_unique<TOptionsForm>(options, quillmere::InputFont(QApplication::font()));
        FForm->show();
        // Waiting for activation lets focus and key events reach the dialog before the test sends
        // any.
        EXPECT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        return *FForm;
    }

    template <typename T>
    T* Control(const char* name) {
        return Child<T>(*FForm, name);
    }
    QComboBox* FontNameCbb() { return Control<QComboBox>("FontNameCbb"); }
    QSpinBox* FontHeightSe() { return Control<QSpinBox>("FontHeightSe"); }
    QLineEdit* SolidEd() { return Control<QLineEdit>("SolidEd"); }
    QLineEdit* BlankEd() { return Control<QLineEdit>("BlankEd"); }
    QComboBox* SolidCbb() { return Control<QComboBox>("SolidCbb"); }
    QComboBox* BlankCbb() { return Control<QComboBox>("BlankCbb"); }

    // Closes the dialog with a click on OK and gives what it would hand back.
    TAppOptions ClickOk() {
        QTest::mouseClick(Control<QPushButton>("OkBt"), Qt::LeftButton);
        // A click on OK must close the dialog as accepted before FOptions is read.
        EXPECT_FALSE(FForm->isVisible());
        EXPECT_EQ(FForm->result(), QDialog::Accepted);
        return FForm->FOptions;
    }

    std::unique_ptr<TOptionsForm> FForm;
};

TEST_F(OptionsForm, ControlsSitWhereTheyAreDesigned) {
    TOptionsForm& form = Open(Stored());
    EXPECT_EQ(form.windowTitle(), "选项设置");
    // Equal minimum and maximum sizes make the 330 by 190 size fixed.
    EXPECT_EQ(form.size(), QSize(330, 190));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.font().family(), "宋体");
    EXPECT_EQ(form.font().pixelSize(), 14);
    // The dialog is centred on the available area of its screen.
    EXPECT_EQ(form.frameGeometry().center(), form.screen()->availableGeometry().center());

    struct Row {
        const char* name;
        QRect geometry;
        QString text;  // the caption or label text, where the control has one
        bool inGroup;
    };
    const Row rows[] = {
        {"GroupBox1", {8, 8, 313, 145}, "基本设置：", false},
        {"OpenLastChk", {16, 20, 193, 17}, "自动打开上次打开的文档", true},
        {"Label4", {16, 45, 98, 14}, "原型字体名称：", true},
        {"FontNameCbb", {108, 39, 125, 22}, "", true},
        {"Label1", {16, 70, 175, 14}, "原型文字高度：     个字符", true},
        {"FontHeightSe", {108, 64, 36, 23}, "", true},
        {"Label2", {16, 96, 154, 14}, "有点填充字符：     <==", true},
        {"SolidEd", {112, 90, 33, 22}, "", true},
        {"SolidCbb", {176, 90, 57, 22}, "", true},
        {"Label3", {16, 121, 154, 14}, "无点填充字符：     <==", true},
        {"BlankEd", {112, 115, 33, 22}, "", true},
        {"BlankCbb", {176, 115, 57, 22}, "", true},
        {"OkBt", {152, 160, 75, 25}, "确定", false},
        {"CancelBt", {248, 160, 75, 25}, "取消", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* control = Control<QWidget>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), row.geometry);
        // Controls inside the group have GroupBox1 as parent, and the rest sit on the dialog
        // itself, whose object name is TOptionsForm.
        EXPECT_EQ(control->parentWidget()->objectName(),
                  row.inGroup ? "GroupBox1" : "TOptionsForm");
        EXPECT_TRUE(control->isVisible());
        QString caption;
        // The caption is taken by control kind. Line edits, spin boxes and combo boxes have none,
        // so their expected text is empty.
        if (auto* label = qobject_cast<QLabel*>(control)) caption = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) caption = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(control)) caption = group->title();
        EXPECT_EQ(caption, row.text);
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            // All three lists only offer choices; free text goes into the edit boxes.
            EXPECT_FALSE(list->isEditable());
        }
    }
    // The boxes over the blank runs of the labels are drawn above them.
    auto* group = Control<QGroupBox>("GroupBox1");
    // Labels 1 to 3 leave blank runs where their boxes sit. For example, (120, 75) lies in both
    // Label1 (x 16 to 190, y 70 to 83) and FontHeightSe (x 108 to 143, y 64 to 86). childAt must
    // return the box or its inner edit, so the box is stacked above the label.
    for (const auto& [point, box] :
         {std::pair{QPoint(120, 75), static_cast<QWidget*>(FontHeightSe())},
          std::pair{QPoint(120, 100), static_cast<QWidget*>(SolidEd())},
          std::pair{QPoint(120, 125), static_cast<QWidget*>(BlankEd())}}) {
        QWidget* shown = group->childAt(point);
        EXPECT_TRUE(shown == box || box->isAncestorOf(shown)) << box->objectName().toStdString();
    }
    EXPECT_EQ(FontHeightSe()->minimum(), 7);
    EXPECT_EQ(FontHeightSe()->maximum(), 99);
    // As the default button, OK also takes Enter pressed in other controls, as the Enter rows of
    // the size test rely on.
    EXPECT_TRUE(Control<QPushButton>("OkBt")->isDefault());
}

// Fill texts of different widths put the picture's rows out of step: a short note says so while
// the two texts differ in width, as the window's picture font draws them, and goes when they
// agree again. The fill texts themselves are kept as typed.
TEST_F(OptionsForm, ANoteShowsWhileTheFillTextsDifferInWidth) {
    struct Case {
        const char* Solid;
        const char* Blank;
        bool Note;
    };
    // The rows show how width is counted: one CJK character matches two ASCII ones or one
    // full-width blank, but not one ASCII blank. An empty text differs from a blank.
    const std::vector<Case> cases = {
        {"#", " ", false},   {"顶", "。", false}, {"好", "　", false}, {"好", "  ", false},
        {"ab", "顶", false}, {"好", " ", true},   {"#", "。", true},   {"顶", ".", true},
        {"##", "#", true},   {"", " ", true},
    };
    for (const Case& c : cases) {
        TAppOptions options;
        options.SolidText = c.Solid;
        options.BlankText = c.Blank;
        Open(options);
        auto* note = Control<QLabel>("FillNoteLbl");
        EXPECT_EQ(note->isVisible(), c.Note) << c.Solid << "|" << c.Blank;
        // ClickOk also closes the dialog before the next Open, and it checks the solid text comes
        // back as typed even while the note shows.
        EXPECT_EQ(ClickOk().SolidText, c.Solid);
    }
    // Typing and picking bring the note and take it away.
    Open(TAppOptions{});
    auto* note = Control<QLabel>("FillNoteLbl");
    EXPECT_EQ(note->text(), "填充字符宽度不同，\n各行会错位。");
    EXPECT_EQ(note->geometry(), QRect(8, 158, 140, 28));
    EXPECT_FALSE(note->isVisible());
    SolidEd()->setFocus();
    SolidEd()->selectAll();
    SolidEd()->insert("好");  // typed over the selection (key clicks take ASCII only)
    // The note is checked straight after the insert, with no events run, so it must follow each
    // text change at once.
    EXPECT_TRUE(note->isVisible());
    BlankCbb()->setFocus();
    BlankCbb()->setCurrentIndex(1);  // 顶
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it as a pick would.
    emit BlankCbb()->activated(1);
    EXPECT_EQ(BlankEd()->text(), "顶");
    EXPECT_FALSE(note->isVisible());
}

TEST_F(OptionsForm, TabVisitsTheControlsInTheirOrderStartingAtOk) {
    Open(Stored());
    // The order starts at OK and wraps back to it. In the solid row the edit comes before its
    // list, and in the blank row the list comes before its edit.
    const QStringList order = {"OkBt",     "CancelBt", "OpenLastChk", "FontHeightSe", "SolidEd",
                               "SolidCbb", "BlankCbb", "BlankEd",     "FontNameCbb",  "OkBt"};
    // Focus arrives through the event loop after activation, so the test waits for it.
    EXPECT_TRUE(Eventually([] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(FocusedControl(), order.first());
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(FocusedControl(), order[i]);
    }
}

TEST_F(OptionsForm, BothListsShowTheFirstChoiceAndTheBoxesTheStoredTexts) {
    struct Row {
        std::string solid, blank;
    };
    // Stored texts include blanks, quotes, doubled characters and entries not on the list.
    const Row rows[] = {{"@", "-"}, {"", ""}, {"顶顶", " "}, {"  a b  ", "\"q\""}, {"★", "。"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.solid + "|" + row.blank);
        TAppOptions options = Stored();
        options.SolidText = row.solid;
        options.BlankText = row.blank;
        Open(options);
        for (QComboBox* list : {SolidCbb(), BlankCbb()}) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            EXPECT_EQ(items, Choices);
            // Both lists always open on "." whatever the stored text, and the boxes show the
            // stored text unchanged.
            EXPECT_EQ(list->currentText(), ".");
        }
        EXPECT_EQ(SolidEd()->text().toStdString(), row.solid);
        EXPECT_EQ(BlankEd()->text().toStdString(), row.blank);
        // With nothing edited, OK must give back a record equal to the one passed in.
        EXPECT_EQ(ClickOk(), options);
    }
}

TEST_F(OptionsForm, FontListHoldsTheScreensFamilyNamesAndDefaultSorted) {
    Open(Stored());
    QStringList items;
    for (int i = 0; i < FontNameCbb()->count(); ++i) items << FontNameCbb()->itemText(i);
    // Qt's "Family [Foundry]" for a family that several foundries make is listed by its name.
    QStringList expected = {"Default"};
    for (const QString& family : QFontDatabase::families()) expected << family.section(" [", 0, 0);
    // Settings files written on Windows name these faces; the engine draws each in its style.
    for (const char* name : {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑",
                             "Microsoft YaHei", "楷体", "KaiTi", "仿宋", "FangSong"}) {
        expected << QString::fromUtf8(name);
    }
    expected.sort();
    expected.removeDuplicates();
    QStringList sortedItems = items;
    sortedItems.sort();
    EXPECT_EQ(sortedItems, expected);
    EXPECT_TRUE(items.contains("Quillmere Grid"));
    // The order actually shown must be case-insensitive, which the sorted comparison above does
    // not check.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
}

// The list of fonts opens as wide as its longest name asks, so that no name is cut, however
// narrow the box.
TEST_F(OptionsForm, TheFontListOpensWideEnoughForEveryName) {
    Open(Stored());
    QComboBox* box = FontNameCbb();
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    int longest = 0;
    // Finds the item with the most characters, starting from item 0.
    for (int i = 1; i < box->count(); ++i) {
        if (box->itemText(i).size() > box->itemText(longest).size()) longest = i;
    }
    const QModelIndex index = list->model()->index(longest, 0);
    SCOPED_TRACE(box->itemText(longest).toStdString());
    // The open list's viewport must fit the longest item's size hint, and the list must be wider
    // than the closed box.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(index).width());
    EXPECT_GT(list->width(), box->width());
    box->hidePopup();
}

TEST_F(OptionsForm, FamilyOfSeveralFoundriesIsStoredByItsName) {
    const QStringList families = QFontDatabase::families();
    const auto several = std::find_if(families.begin(), families.end(),
                                      [](const QString& family) { return family.contains(" ["); });
    // Without such a family on this machine, the rule cannot be exercised.
    if (several == families.end()) GTEST_SKIP() << "no family here comes from several foundries";
    const QString name = several->section(" [", 0, 0);

    TAppOptions options = Stored();
    // The name is stored in capitals: it must still match, and OK must store the listed spelling.
    options.FontName = name.toUpper().toStdString();
    Open(options);
    EXPECT_EQ(FontNameCbb()->currentText(), name);
    EXPECT_EQ(ClickOk().FontName, name.toStdString());
}

TEST_F(OptionsForm, StoredFontNameSelectsAnInstalledFamilyOrTheFirstItem) {
    struct Row {
        std::string stored;
        QString selected;  // empty: the list's first item
    };
    const Row rows[] = {
        {"Quillmere Grid", "Quillmere Grid"},
        {"quillmere GRID", "Quillmere Grid"},
        {"default", "Default"},
        {"No Such Face 7", ""},
        {"Quillmere", ""},
        {"", ""},
        {"黑体", "黑体"},
        {"simhei", "SimHei"},
        {"微软雅黑", "微软雅黑"},
        // Another name of an installed family, which the engine draws by.
        {"文泉驿正黑", "文泉驿正黑"},
    };
    // Matching ignores case but takes the whole name, so "Quillmere" does not match "Quillmere
    // Grid". With no match, item 0 is selected, and OK then stores item 0's text in place of the
    // stored name.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        TAppOptions options = Stored();
        options.FontName = row.stored;
        Open(options);
        const QString selected = row.selected.isEmpty() ? FontNameCbb()->itemText(0) : row.selected;
        EXPECT_EQ(FontNameCbb()->currentText(), selected);
        EXPECT_EQ(ClickOk().FontName, selected.toStdString());

        // A second dialog for the same row checks that Cancel closes it as rejected.
        Open(options);
        QTest::mouseClick(Control<QPushButton>("CancelBt"), Qt::LeftButton);
        EXPECT_EQ(FForm->result(), QDialog::Rejected);
    }
}

TEST_F(OptionsForm, StoredSizeShowsWithinSevenToNinetyNine) {
    struct Row {
        int32_t stored, shown;
    };
    // Stored sizes are clamped to 7 through 99, including both int32 extremes.
    const Row rows[] = {{5, 7},   {200, 99}, {7, 7},         {99, 99},
                        {18, 18}, {-5, 7},   {INT32_MIN, 7}, {INT32_MAX, 99}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        TAppOptions options = Stored();
        options.FontHeight = row.stored;
        Open(options);
        EXPECT_EQ(FontHeightSe()->value(), row.shown);
        EXPECT_EQ(FontHeightSe()->text(), QString::number(row.shown));
        EXPECT_EQ(ClickOk().FontHeight, row.shown);
    }
}

TEST_F(OptionsForm, TypedSizeIsPulledIntoRangeWhenOkTakesIt) {
    struct Row {
        QString typed;
        bool byEnter;  // Enter in the spin box rather than a click on OK
        int32_t stored;
    };
    // On OK, "5" and "-3" become 7 and an empty box becomes 7. The 12 for "123" shows the box
    // refuses the third digit, since 123 would pass 99.
    const Row rows[] = {
        {"42", false, 42}, {"42", true, 42}, {"5", false, 7},    {"5", true, 7},
        {"", false, 7},    {"", true, 7},    {"123", false, 12}, {"-3", true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString() + (row.byEnter ? " Enter" : " click"));
        Open(Stored());
        QSpinBox* size = FontHeightSe();
        size->setFocus();
        Retype(size, row.typed);
        if (row.byEnter) {
            // Enter in the spin box accepts the whole dialog, just as a click on OK does.
            QTest::keyClick(size, Qt::Key_Return);
            EXPECT_FALSE(FForm->isVisible());
            EXPECT_EQ(FForm->result(), QDialog::Accepted);
            EXPECT_EQ(FForm->FOptions.FontHeight, row.stored);
        } else {
            EXPECT_EQ(ClickOk().FontHeight, row.stored);
        }
        // After OK the box itself shows the value that was stored.
        EXPECT_EQ(size->value(), row.stored);
    }
}

TEST_F(OptionsForm, PickingAnEntryReplacesTheBoxTextWhichStaysEditable) {
    Open(Stored());
    SolidEd()->setFocus();
    QTest::keyClicks(SolidEd(), "ab");
    // The keys are typed after the stored "@", so typing adds to the box text.
    EXPECT_EQ(SolidEd()->text(), "@ab");
    // A pick replaces the whole box text and leaves the other box alone.
    Pick(SolidCbb(), HashEntry);
    EXPECT_EQ(SolidEd()->text(), "#");
    EXPECT_EQ(BlankEd()->text(), "-");
    // Typing builds a longer fill text and leaves the list alone.
    SolidEd()->setFocus();
    QTest::keyClicks(SolidEd(), "#");
    EXPECT_EQ(SolidEd()->text(), "##");
    EXPECT_EQ(SolidCbb()->currentText(), "#");
    // Picking the entry that is already shown still fills the box.
    Pick(BlankCbb(), 0);
    EXPECT_EQ(BlankEd()->text(), ".");
    // So does stepping through the closed list with the arrow keys.
    BlankCbb()->setFocus();
    // Down on the closed list moves it to the second entry and fills the box with it.
    QTest::keyClick(BlankCbb(), Qt::Key_Down);
    EXPECT_EQ(BlankEd()->text(), "顶");

    const TAppOptions stored = ClickOk();
    EXPECT_EQ(stored.SolidText, "##");
    EXPECT_EQ(stored.BlankText, "顶");
}

TEST_F(OptionsForm, PickedBlankSurvivesTheSettingsFile) {
    TAppOptions options = Stored();
    options.BlankText = "xyz";
    Open(options);
    // A single blank is a value that trimming on reading would lose. The round trip through
    // SaveOptions and LoadOptions checks that it is kept.
    Pick(BlankCbb(), BlankEntry);
    EXPECT_EQ(BlankEd()->text(), " ");
    const TAppOptions picked = ClickOk();
    EXPECT_EQ(picked.BlankText, " ");

    quillmere::test::TempFolder folder;
    const auto path = folder.Path() / "Quillmere.ini";
    ASSERT_TRUE(quillmere::SaveOptions(path, picked).Ok());
    EXPECT_EQ(quillmere::LoadOptions(path), picked);
}

TEST_F(OptionsForm, TickAndFontPickReachTheRecord) {
    Open(Stored());
    // Stored sets OpenLast true, so one click must bring it back false.
    QTest::mouseClick(Control<QCheckBox>("OpenLastChk"), Qt::LeftButton);
    Pick(FontNameCbb(), FontNameCbb()->findText("Default"));
    const TAppOptions stored = ClickOk();
    EXPECT_FALSE(stored.OpenLast);
    EXPECT_EQ(stored.FontName, "Default");
}

}  // namespace
