#pragma once

// Qt Test's QTRY_ and QCOMPARE macros report nothing to GoogleTest: wait with
// EXPECT_TRUE(QTest::qWaitFor(...)) instead.
//
// A main window of its own for every test: a fresh program folder holding the settings file
// that the test writes, and the window shown on the offscreen platform.

#include <filesystem>
#include <fstream>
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
#include "PictureText.h"
#include "SettingsSection.h"
#include "TempFolder.h"

namespace quillmere_test {

namespace fs = std::filesystem;

// A program folder of its own for every test, with the settings file the test writes there.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("quillmere-app-test-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        InitAppInfo(QString::fromStdString(FDir.string()));
    }
    void TearDown() override {
        FForm.reset();
        fs::remove_all(FDir);
    }

    // The window as the program shows it, drawing with the test font: at 15 points and the
    // offscreen screen's 96 pixels per inch, the em is 20 pixels.
    TMainForm& Open(const std::string& keys = "FontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\n"
                                              "SolidEd=a#b\r\nBlankEd=a.b\r\n") {
        return OpenWith(quillmere::test::SectionFile(keys));
    }
    TMainForm& OpenWith(const std::string& settings) {
        std::ofstream(FDir / "Quillmere.ini", std::ios::binary) << settings;
        FForm = std::make_unique<TMainForm>();
        FForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        return *FForm;
    }

    template <typename T>
    T* Child(const char* name) {
        return quillmere::test::NamedChild<T>(FForm.get(), name);
    }
    QLineEdit* Edit() { return Child<QLineEdit>("Edit"); }
    QPlainTextEdit* Memo() { return Child<QPlainTextEdit>("Memo"); }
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

    QString Expected(const std::string& text, bool horizontal) {
        quillmere::PictureTextEngine engine;
        const auto lines =
            engine.ComposeText(horizontal, text, {"Quillmere Grid", 15, 96}, {"#", "."});
        return QString::fromStdString(std::string(lines.Text())) + "\n";
    }

    fs::path FDir;
    std::unique_ptr<TMainForm> FForm;
};

}  // namespace quillmere_test
