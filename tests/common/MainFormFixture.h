#pragma once

// Qt Test's QTRY_ and QCOMPARE macros report nothing to GoogleTest: wait with
// EXPECT_TRUE(QTest::qWaitFor(...)) instead.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "Main.h"
#include "NamedChild.h"
#include "PictureMemo.h"
#include "PictureText.h"
#include "ProgramFolders.h"
#include "SettingsSection.h"
#include "TempFolder.h"

namespace quillmere::test {

// A main window of its own for every test: a fresh program folder (a temporary folder) holding
// the settings file that the test writes, and the window shown on the offscreen platform.
class MainFormTest : public ::testing::Test {
public:
    // The picture text the window shows for `text` with the test font and "#", "." as fills.
    static QString Expected(const std::string& text, bool horizontal) {
        PictureTextEngine engine;
        const auto lines =
            engine.ComposeText(horizontal, text, {"Quillmere Grid", 15, 96}, {"#", "."});
        return QString::fromStdString(std::string(lines.Text())) + "\n";
    }

protected:
    void TearDown() override { FForm.reset(); }

    // The window as the program shows it, drawing with the test font: at 15 points and the
    // offscreen screen's 96 pixels per inch, the em is 20 pixels.
    TMainForm& Open(const std::string& keys =
                        "FontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\n"
                        "SolidEd=a#b\r\nBlankEd=a.b\r\n") {
        return OpenWith(SectionFile(keys));
    }
    // The window over a settings file of the given bytes.
    TMainForm& OpenWith(const std::string& settings) {
        WriteAll(FDir / "Quillmere.ini", settings);
        return Show();
    }
    // A new window over whatever the program folder holds, replacing the last one.
    TMainForm& Show() {
        FForm = std::make_unique<TMainForm>(Folders());
        FForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        return *FForm;
    }

    // The folders the window is given: those of a program in FProgramDir.
    ProgramFolders Folders() const {
        return FindProgramFolders(QString::fromStdString(FProgramDir.string()));
    }

    // A child of the window, or of another widget, by its object name.
    template <typename T>
    T* Child(const char* name) {
        return NamedChild<T>(FForm.get(), name);
    }
    template <typename T>
    static T* Child(const QObject& parent, const char* name) {
        return NamedChild<T>(&parent, name);
    }
    QLineEdit* Edit() { return Child<QLineEdit>("Edit"); }
    PictureMemo* Memo() { return Child<PictureMemo>("Memo"); }

    // Waits until the editor holds the whole of a picture made on another thread.
    void WaitForWholeText() {
        PictureMemo* memo = Memo();
        EXPECT_TRUE(QTest::qWaitFor([memo] { return !memo->ShowsPart(); }, 60000));
    }
    QToolButton* Button(const char* name) { return Child<QToolButton>(name); }
    QAction* Action(const char* name) { return Child<QAction>(name); }
    QString HintPanel() { return Child<QLabel>("HintPanel")->text(); }

    // The four controls that show the arrangement agree with the settings record.
    void ExpectArrangementShown(bool horizontal) {
        EXPECT_EQ(FForm->FOptions.Horizontal, horizontal);
        EXPECT_EQ(Button("ToolsMenuHorzBt")->isChecked(), horizontal);
        EXPECT_EQ(Button("ToolsMenuVertBt")->isChecked(), !horizontal);
        EXPECT_EQ(Action("ToolsMenuHorz")->isChecked(), horizontal);
        EXPECT_EQ(Action("ToolsMenuVert")->isChecked(), !horizontal);
    }

    TempFolder FFolder;
    const std::filesystem::path FDir = FFolder.Path();  // the program folder
    std::filesystem::path FProgramDir = FDir;           // where the window takes the program to lie
    std::unique_ptr<TMainForm> FForm;
};

}  // namespace quillmere::test
