// The program's ways out: a quit signal from the system or the terminal ends it as closing the
// window does, and the settings changed while it ran are saved.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "BackgroundJob.h"
#include "MainFormFixture.h"
#include "ModalDialog.h"
#include "QStringPrinter.h"
#include "Shutdown.h"

namespace quillmere_test {
namespace {

using quillmere::test::MainFormTest;

// After the loop the signal's own handling is back.
void ExpectHandlerRestored(int number) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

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

// A picture being made when the signal comes is abandoned: the program ends at once, settings
// saved, and the picture's work stops on its own.
TEST_P(QuitSignalTest, APictureBeingMadeDoesNotHoldTheProgram) {
    const int number = GetParam();
    TMainForm& form = Open();
    ChangeSettings();
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "A一BD";
    Edit()->setText(QString::fromStdString(text));
    form.ToolsMenuTxtOutClick();
    ASSERT_TRUE(Memo()->ShowsPart());
    QTimer::singleShot(0, [number] { kill(getpid(), number); });
    EXPECT_EQ(quillmere::RunMainForm(form), 0);
    EXPECT_FALSE(form.isVisible());
    ExpectChangedSettingsSaved();
    FForm.reset();
    EXPECT_TRUE(quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGHUP ? "SIGHUP"
                                                                       : "SIGINT");
                         });

// What `step` writes to standard error, caught in `file`.
std::string StandardErrorOf(const std::filesystem::path& file, const std::function<void()>& step) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(into, 0);
    dup2(into, STDERR_FILENO);
    close(into);
    step();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return quillmere::test::ReadAll(file);
}

// The program's own lines among them; Qt may add warnings of its own.
std::string ProgramLines(const std::string& errors) {
    std::istringstream lines(errors);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Quillmere: ", 0) == 0) kept += line + "\n";
    }
    return kept;
}

// How the program ends when its settings file cannot be written: closed by the user, the error
// box as always; ended by a quit signal (0: the window closed instead), no box, one line on
// standard error and status 1.
class UnwritableSettingsTest : public MainFormTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnwritableSettingsTest, TheFailureIsToldWithoutHoldingASignalledEnd) {
    const int number = GetParam();
    // A program folder below a plain file can never hold a settings file, even for root.
    std::ofstream(FDir / "file") << "x";
    FProgramDir = FDir / "file" / "dir";
    const QString message = "Unable to write to " +
                            QString::fromStdString((FProgramDir / "Quillmere.ini").string()) +
                            " (" + QString::fromUtf8(std::strerror(ENOTDIR)) + ")";
    TMainForm& form = Open();
    QTimer::singleShot(0, [&form, number] {
        if (number == 0) {
            form.close();
        } else {
            kill(getpid(), number);
        }
    });
    const quillmere::test::ShownMessageBoxes boxes;
    int status = -1;
    const std::string errors = StandardErrorOf(
        FDir / "errors.txt", [&form, &status] { status = quillmere::RunMainForm(form); });

    EXPECT_FALSE(form.isVisible());
    if (number == 0) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(boxes.Texts, QStringList{message});
        EXPECT_EQ(ProgramLines(errors), "") << errors;
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(boxes.Texts, QStringList());
        EXPECT_EQ(ProgramLines(errors), "Quillmere: " + message.toStdString() + "\n") << errors;
        ExpectHandlerRestored(number);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, UnwritableSettingsTest,
                         ::testing::Values(0, SIGTERM, SIGHUP, SIGINT), [](const auto& info) {
                             return std::string(info.param == 0         ? "Closed"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                : info.param == SIGHUP  ? "SIGHUP"
                                                                        : "SIGINT");
                         });

}  // namespace
}  // namespace quillmere_test
