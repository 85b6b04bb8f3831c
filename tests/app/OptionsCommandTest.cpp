// The options dialog opened through the main window: its commands, what OK and the ways of
// cancelling leave in the settings record, and the next output with the new settings.

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "AppOptionsPrinter.h"
#include "MainFormFixture.h"
#include "ModalDialog.h"
#include "NamedChild.h"
#include "Options.h"
#include "OptionsDialogInput.h"

namespace {

using quillmere::TAppOptions;
using quillmere::test::AtEntry;
using quillmere::test::HashEntry;
using quillmere::test::NamedChild;
using quillmere::test::Pick;
using quillmere::test::Retype;

// The keys of a settings file in which every field differs from a first run's.
std::string StoredKeys(const std::string& fontName = "Quillmere Grid",
                       const std::string& fontHeight = "15") {
    return "OpenLastChk=1\r\nLastDoc=doc.txt\r\nSkinName=Skins/none.skn\r\nFontNameCbb=" +
           fontName + "\r\nFontHeightSe=" + fontHeight +
           "\r\nFontHovz=0\r\nSolidEd=a@b\r\nBlankEd=a-b\r\n";
}

// Runs `steps` inside the options dialog's modal loop as soon as the dialog is open; the steps
// are to close it.
void WhenDialogOpens(std::function<void(TOptionsForm&)> steps) {
    quillmere::test::WhenModalDialogOpens<TOptionsForm>([steps](TOptionsForm& form) {
        steps(form);
        EXPECT_FALSE(form.isVisible()) << "the steps left the dialog open";
    });
}

// Changes every control of the dialog, each to a value it did not have.
void ChangeEverything(TOptionsForm& form) {
    auto* font = NamedChild<QComboBox>(&form, "FontNameCbb");
    const int otherFont = font->currentIndex() == 0 ? 1 : 0;
    QTest::mouseClick(NamedChild<QCheckBox>(&form, "OpenLastChk"), Qt::LeftButton);
    Pick(font, otherFont);
    auto* size = NamedChild<QSpinBox>(&form, "FontHeightSe");
    size->setFocus();
    Retype(size, "42");
    Pick(NamedChild<QComboBox>(&form, "SolidCbb"), HashEntry);
    Pick(NamedChild<QComboBox>(&form, "BlankCbb"), AtEntry);
    auto* blank = NamedChild<QLineEdit>(&form, "BlankEd");
    blank->setFocus();
    QTest::keyClicks(blank, "xyz");

    EXPECT_EQ(font->currentIndex(), otherFont);
    EXPECT_EQ(size->text(), "42");
    EXPECT_EQ(NamedChild<QLineEdit>(&form, "SolidEd")->text(), "#");
    EXPECT_EQ(blank->text(), "@xyz");
}

// The main window over a settings file of the given keys, active so that it takes the keys
// the tests press.
class OptionsCommand : public quillmere::test::MainFormTest {
protected:
    TMainForm& Open(const std::string& keys = StoredKeys()) {
        TMainForm& form = MainFormTest::Open(keys);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return form;
    }

    template <typename T>
    T* Control(const char* name) {
        return Child<T>(name);
    }
};

TEST_F(OptionsCommand, EachCommandOpensTheDialogAndOkCopiesTheRecordBack) {
    const std::function<void()> commands[] = {
        [this] { QTest::keyClick(FForm.get(), Qt::Key_F12); },
        [this] { Control<QAction>("FileMenuOptions")->trigger(); },
        [this] { QTest::mouseClick(Control<QToolButton>("FileMenuOptionsBt"), Qt::LeftButton); },
    };
    struct Row {
        std::string fontKey, sizeKey;
        std::string fontName;
        int32_t fontHeight;
    };
    // Nothing changes but a name in another letter case, or not installed, and a size out of range.
    const Row rows[] = {
        {"Quillmere Grid", "15", "Quillmere Grid", 15},
        {"QUILLMERE grid", "200", "Quillmere Grid", 99},
        {"Gone Face", "5", "", 7},
        {"\xBA\xDA\xCC\xE5", "15", "黑体", 15},  // 黑体 in the file's code page
    };
    for (const auto& command : commands) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.fontKey + " " + row.sizeKey);
            TMainForm& form = Open(StoredKeys(row.fontKey, row.sizeKey));
            TAppOptions expected = form.FOptions;
            ASSERT_EQ(expected.FontName,
                      row.fontKey.starts_with('\xBA') ? row.fontName : row.fontKey);
            QString firstFont;
            bool opened = false;
            WhenDialogOpens([&](TOptionsForm& dialog) {
                opened = true;
                EXPECT_EQ(dialog.parentWidget(), &form);
                EXPECT_TRUE(dialog.isModal());
                EXPECT_EQ(dialog.windowTitle(), "选项设置");
                EXPECT_EQ(Child<QLineEdit>(dialog, "SolidEd")->text(), "@");
                firstFont = Child<QComboBox>(dialog, "FontNameCbb")->itemText(0);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            command();
            ASSERT_TRUE(opened);
            expected.FontName = row.fontName.empty() ? firstFont.toStdString() : row.fontName;
            expected.FontHeight = row.fontHeight;
            EXPECT_EQ(form.FOptions, expected);
            // Every opening builds a new dialog; none is left behind.
            EXPECT_TRUE(form.findChildren<TOptionsForm*>().isEmpty());
        }
    }
}

TEST_F(OptionsCommand, EscCancelAndTheCloseBoxKeepEveryField) {
    const std::function<void(TOptionsForm&)> dismissals[] = {
        [](TOptionsForm&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        [](TOptionsForm& dialog) {
            QTest::mouseClick(Child<QPushButton>(dialog, "CancelBt"), Qt::LeftButton);
        },
        [](TOptionsForm& dialog) { dialog.windowHandle()->close(); },
        [](TOptionsForm& dialog) {
            auto* cancel = Child<QPushButton>(dialog, "CancelBt");
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Return);  // Enter on Cancel is no OK
        },
    };
    for (const auto& dismiss : dismissals) {
        TMainForm& form = Open();
        const TAppOptions before = form.FOptions;
        bool changed = false;
        WhenDialogOpens([&](TOptionsForm& dialog) {
            ChangeEverything(dialog);
            changed = true;
            dismiss(dialog);
        });
        QTest::keyClick(&form, Qt::Key_F12);
        ASSERT_TRUE(changed);
        EXPECT_EQ(form.FOptions, before);
    }
}

TEST_F(OptionsCommand, NextOutputUsesTheNewFontSizeAndFillTexts) {
    TMainForm& form =
        Open("FontNameCbb=Default\r\nFontHeightSe=18\r\nSolidEd=a#b\r\nBlankEd=a.b\r\n");
    auto* edit = Control<QLineEdit>("Edit");
    auto* memo = Control<quillmere::PictureMemo>("Memo");
    QTest::keyClicks(edit, "BD");
    QTest::keyClick(edit, Qt::Key_Return);
    const QString before = memo->Text();

    WhenDialogOpens([](TOptionsForm& dialog) {
        auto* font = Child<QComboBox>(dialog, "FontNameCbb");
        Pick(font, font->findText("Quillmere Grid"));
        auto* size = Child<QSpinBox>(dialog, "FontHeightSe");
        size->setFocus();
        Retype(size, "30");
        Pick(Child<QComboBox>(dialog, "SolidCbb"), AtEntry);
        auto* blank = Child<QLineEdit>(dialog, "BlankEd");
        blank->setFocus();
        Retype(blank, "-");
        QTest::mouseClick(Child<QPushButton>(dialog, "OkBt"), Qt::LeftButton);
    });
    QTest::keyClick(&form, Qt::Key_F12);
    EXPECT_EQ(form.FOptions.FontName, "Quillmere Grid");
    EXPECT_EQ(form.FOptions.FontHeight, 30);
    EXPECT_EQ(form.FOptions.SolidText, "@");
    EXPECT_EQ(form.FOptions.BlankText, "-");
    // The picture text already shown stays until the next output.
    EXPECT_EQ(memo->Text(), before);

    QTest::keyClick(edit, Qt::Key_Return);
    quillmere::PictureTextEngine engine;
    const auto lines =
        engine.ComposeText(true, "BD", {"Quillmere Grid", 30, form.logicalDpiY()}, {"@", "-"});
    EXPECT_EQ(memo->Text(), QString::fromStdString(std::string(lines.Text())) + "\n");
    EXPECT_EQ(memo->Text().count('\n'), 40);  // 30 points at 96 dpi: a 40-pixel em
}

}  // namespace
