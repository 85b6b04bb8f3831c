// The program's ways out: a quit signal from the system or the terminal ends it as closing the
// window does, and the settings changed while it ran are saved.

#include <csignal>

#include <unistd.h>

#include <QDialog>
#include <QTimer>

#include "MainFormFixture.h"
#include "Shutdown.h"

namespace quillmere_test {
namespace {

using quillmere::test::MainFormTest;

class QuitSignalTest : public MainFormTest, public ::testing::WithParamInterface<int> {
protected:
    // Two settings changed the way the user changes them, so the saved file shows them.
    void ChangeSettings() {
        Action("ToolsMenuVert")->trigger();
        FForm->FOptions.FontHeight = 33;
    }

    void ExpectChangedSettingsSaved() {
        const std::string saved = quillmere::test::ReadAll(FDir / "Quillmere.ini");
        EXPECT_NE(saved.find("FontHovz=0\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("FontHeightSe=33\r\n"), std::string::npos) << saved;
    }

    // After the loop the signal's own handling is back.
    void ExpectHandlerRestored(int number) {
        struct sigaction now {};
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
};

TEST_P(QuitSignalTest, EndsTheProgramAndSavesTheSettings) {
    const int number = GetParam();
    TMainForm& form = Open();
    ChangeSettings();
    QTimer::singleShot(0, [number] { kill(getpid(), number); });
    EXPECT_EQ(quillmere::RunMainForm(form), 0);
    EXPECT_FALSE(form.isVisible());
    ExpectChangedSettingsSaved();
    ExpectHandlerRestored(number);
}

TEST_P(QuitSignalTest, AnOpenDialogDoesNotHoldTheProgram) {
    const int number = GetParam();
    TMainForm& form = Open();
    ChangeSettings();
    bool dialogWasOpen = false;
    QTimer::singleShot(0, [&] {
        // Runs inside the options dialog's own event loop.
        QTimer::singleShot(0, [&, number] {
            dialogWasOpen = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
            kill(getpid(), number);
        });
        QTest::keyClick(&form, Qt::Key_F12);
    });
    EXPECT_EQ(quillmere::RunMainForm(form), 0);
    EXPECT_TRUE(dialogWasOpen);
    ExpectChangedSettingsSaved();
    ExpectHandlerRestored(number);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGHUP ? "SIGHUP"
                                                                       : "SIGINT");
                         });

}  // namespace
}  // namespace quillmere_test
