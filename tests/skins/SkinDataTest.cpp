/*
 * Tests that TSkinData applies a skin file as the application-wide Qt style sheet and records its
 * path. It also checks that a file that cannot be read, parsed or accepted is refused and leaves
 * both the sheet and the recorded path untouched, and that every bundled skin from the
 * build-configured folder loads. Each test writes its files into the fixture's fresh TempFolder,
 * and TearDown clears the global sheet so one test's skin cannot carry into the next.
 * ApplyStyleSheet and IsAcceptableSkin are also called directly, to show that judging a sheet
 * leaves the applied one in place.
 */
#include "SkinData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "SkinServer.h"
#include "SkinSheet.h"
#include "TestSystem.h"

namespace {

namespace fs = std::filesystem;
using quillmere::TSkinData;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// A minimal well-formed sheet. Its colour is compared against the button palette below, so
// changing it here means changing the expected QColor in those checks too.
const QString Good = QStringLiteral("QPushButton { color: #102030; }");

class SkinDataTest : public ::testing::Test {
protected:
    // qApp's style sheet is process-wide state, so it would outlive the fixture's TSkinData unless
    // it is reset after each test.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Gives the QString form of a path in the temporary folder, which is the form SkinFile()
    // reports back, so the equality checks compare like with like.
    QString Path(const char* name) const {
        return QString::fromStdString((FFolder.Path() / name).string());
    }

    TempFolder FFolder;
    TSkinData FSkinData;
};

TEST_F(SkinDataTest, ASkinBecomesTheApplicationsStyleSheet) {
    WriteAll(FFolder.Path() / "a.skn", Good.toStdString());
    QPushButton button(QStringLiteral("按钮"));
    // The button is shown and exposed so that applying the sheet restyles a live widget and its
    // palette reflects the new colour.
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    EXPECT_TRUE(FSkinData.SetSkinFile(Path("a.skn")));
    EXPECT_EQ(qApp->styleSheet(), Good);
    EXPECT_EQ(FSkinData.SkinFile(), Path("a.skn"));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor("#102030"));
}

TEST_F(SkinDataTest, ASkinThatCannotBeReadOrParsedLeavesTheLookAsItWas) {
    WriteAll(FFolder.Path() / "good.skn", Good.toStdString());
    WriteAll(FFolder.Path() / "unclosed.skn", "QPushButton { color: red;");
    WriteAll(FFolder.Path() / "bare.skn", "color: red;");
    // A skin whose whole text is a file URL pointing at the good skin; it must be refused rather
    // than followed.
    WriteAll(FFolder.Path() / "redirect.skn", "file:///" + (FFolder.Path() / "good.skn").string());
    fs::create_directory(FFolder.Path() / "folder.skn");
    // A pipe nobody writes to, as the skin and as a file the skin names: neither may be waited on.
    // (Windows has no named pipes among its files: there both names stay missing.)
    [[maybe_unused]] const bool pipes = quillmere::test::MakeFifo(FFolder.Path() / "pipe.skn") &&
                                        quillmere::test::MakeFifo(FFolder.Path() / "pipe");
#ifndef _WIN32
    // On POSIX the pipes must exist, otherwise the pipe cases would quietly test a missing file
    // instead.
    ASSERT_TRUE(pipes);
#endif
    const std::string image = "QPushButton { color: red; image: url(";
    WriteAll(FFolder.Path() / "names-pipe.skn",
             image + (FFolder.Path() / "pipe").string() + "); }");
    // A skin whose url() names the terminal device, and below one naming standard input; both must
    // be refused like the pipe.
    WriteAll(FFolder.Path() / "names-terminal.skn", image + "/dev/tty); }");
    WriteAll(FFolder.Path() / "names-input.skn", "QWidget { border-image: url(/dev/stdin); }");
    // A url() that names the temporary folder itself.
    WriteAll(FFolder.Path() / "names-folder.skn", image + FFolder.Path().string() + "); }");
    // A sound sheet, but larger than any real one.
    WriteAll(FFolder.Path() / "huge.skn",
             Good.toStdString() + "/*" + std::string(quillmere::SkinFileMaxBytes, ' ') + "*/");
    // Sets the known-good state that every refused case below is compared against.
    ASSERT_TRUE(FSkinData.SetSkinFile(Path("good.skn")));

    // Each bad skin is tried twice, once with no widget alive and once with a shown button, so the
    // refusal cannot depend on Qt happening to parse the sheet.
    for (bool windowOpen : {false, true}) {
        // Qt parses a sheet only when it styles a widget; with no window open nothing would.
        std::unique_ptr<QPushButton> button;
        if (windowOpen) {
            button = std::make_unique<QPushButton>(QStringLiteral("按钮"));
            button->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));
        }
        for (const char* name : {"unclosed.skn", "bare.skn", "redirect.skn", "folder.skn",
                                 "missing.skn", "pipe.skn", "names-pipe.skn", "names-terminal.skn",
                                 "names-input.skn", "names-folder.skn", "huge.skn"}) {
            // For each bad file, SetSkinFile returns false while both the global sheet and the
            // recorded path still name good.skn. The file name is streamed so that a failure says
            // which file it was.
            EXPECT_FALSE(FSkinData.SetSkinFile(Path(name))) << name;
            EXPECT_EQ(qApp->styleSheet(), Good) << name;
            EXPECT_EQ(FSkinData.SkinFile(), Path("good.skn")) << name;
        }
        if (button) {
            // After all the refusals, the visible button still has the good skin's text colour.
            EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor("#102030"));
        }
    }
}

TEST_F(SkinDataTest, ASkinIsJudgedWithoutChangingTheLook) {
    // Good is applied directly, not from a file, so the last check can show that judging sheets
    // never replaces the applied one.
    ASSERT_TRUE(quillmere::ApplyStyleSheet(Good));
    const auto acceptable = [](const std::string& bytes) {
        return quillmere::IsAcceptableSkin(QByteArray::fromStdString(bytes));
    };
    EXPECT_TRUE(acceptable("QLabel { color: #405060; }"));
    // The refused inputs below cover empty bytes, text that is no style sheet, an unclosed block,
    // a url() naming a device, and a valid sheet padded past SkinFileMaxBytes.
    EXPECT_FALSE(acceptable(""));
    EXPECT_FALSE(acceptable("<html><body>404 Not Found</body></html>"));
    EXPECT_FALSE(acceptable("QLabel { color: red;"));
    EXPECT_FALSE(acceptable("QLabel { image: url(/dev/tty); }"));
    EXPECT_FALSE(acceptable("QLabel {}/*" + std::string(quillmere::SkinFileMaxBytes, ' ') + "*/"));
    EXPECT_EQ(qApp->styleSheet(), Good);
}

TEST_F(SkinDataTest, ABrokenSkinOverTheBuiltInLookKeepsTheBuiltInLook) {
    WriteAll(FFolder.Path() / "unclosed.skn", "QPushButton { color: red;");
    // With no skin set yet, a failing SetSkinFile leaves both the sheet and the recorded file
    // empty rather than half-applied.
    EXPECT_FALSE(FSkinData.SetSkinFile(Path("unclosed.skn")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(FSkinData.SkinFile().isEmpty());
}

// The bundled skin that takes every skin away.
const QString PlainSkin = QStringLiteral("默认.skn");

// Choosing the plain skin after another brings back the look of no skin at all: its sheet holds
// no rule, so every control is drawn as without a skin.
TEST_F(SkinDataTest, ThePlainSkinTakesAnySkinAway) {
    // The bundled folder comes from a build-time macro, so the test covers whatever skins ship
    // with the build.
    const QDir bundled(QStringLiteral(QUILLMERE_BUNDLED_SKINS));
    ASSERT_TRUE(bundled.exists(PlainSkin));
    QPushButton unskinned(QStringLiteral("确定"));
    unskinned.ensurePolished();
    // The text colour a button gets with no style sheet at all, used as the baseline the plain
    // skin must restore.
    const QColor text = unskinned.palette().color(QPalette::ButtonText);
    // Each other bundled skin is applied first and the plain one after it, so any styling left
    // over from the first would show in a freshly polished button.
    for (const QString& skin : bundled.entryList({QStringLiteral("*.skn")}, QDir::Files)) {
        if (skin == PlainSkin) continue;
        ASSERT_TRUE(FSkinData.SetSkinFile(bundled.filePath(skin))) << skin.toStdString();
        ASSERT_TRUE(FSkinData.SetSkinFile(bundled.filePath(PlainSkin)));
        QPushButton button(QStringLiteral("确定"));
        button.ensurePolished();
        EXPECT_EQ(button.palette().color(QPalette::ButtonText), text) << skin.toStdString();
        QString rules = qApp->styleSheet();
        // Comment text is removed, with the dot also matching line breaks. Whatever remains must
        // be blank, which means the plain sheet holds no rule.
        rules.remove(QRegularExpression(QStringLiteral("/\\*.*\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        EXPECT_TRUE(rules.trimmed().isEmpty()) << rules.toStdString();
    }
}

TEST_F(SkinDataTest, EveryBundledSkinAppliesAndStylesEveryKindOfControl) {
    const QDir bundled(QStringLiteral(QUILLMERE_BUNDLED_SKINS));
    const QStringList skins = bundled.entryList({QStringLiteral("*.skn")}, QDir::Files);
    // At least five bundled skins are expected.
    EXPECT_GE(skins.size(), 5);
    const QStringList kinds = {"QMainWindow",    "QDialog",     "QToolBar",    "QToolButton",
                               "QMenuBar",       "QMenu",       "QStatusBar",  "QLineEdit",
                               "QPlainTextEdit", "QPushButton", "QListWidget", "QComboBox",
                               "QCheckBox",      "QSpinBox",    "QScrollBar",  "QGroupBox"};
    for (const QString& skin : skins) {
        const QString path = bundled.filePath(skin);
        // Every skin, the plain one included, must load.
        EXPECT_TRUE(FSkinData.SetSkinFile(path)) << skin.toStdString();
        // The plain skin is the desktop's own look: it styles nothing, on purpose (below).
        if (skin == PlainSkin) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(file.readAll());
        for (const QString& kind : kinds) {
            // A control kind counts as styled when its name stands as a whole word before an
            // opening brace with no brace in between. For example, "QMenu::item {" satisfies
            // QMenu, but "QMenuBar {" does not, because the word boundary fails before the B.
            EXPECT_TRUE(sheet.contains(QRegularExpression("\\b" + kind + "\\b[^{]*\\{")))
                << skin.toStdString() << " leaves " << kind.toStdString() << " unstyled";
        }
        // The marks a skin names are there to be drawn.
        const QRegularExpression mark(QStringLiteral("url\\((:/[^)]*)\\)"));
        for (auto match = mark.globalMatch(sheet); match.hasNext();) {
            const QString resource = match.next().captured(1);
            // Each named resource must exist among the resources compiled into the test.
            EXPECT_TRUE(QFile::exists(resource))
                << skin.toStdString() << ": " << resource.toStdString();
        }
    }
}

}  // namespace
