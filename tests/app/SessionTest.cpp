// One whole session of the program: start with a stored skin, output, the options dialog, the
// skin manager, and exit. The sanitizer build runs it with LeakSanitizer, which checks that the
// session leaves nothing behind.

#include <fstream>

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "MainFormFixture.h"
#include "ModalDialog.h"
#include "QuillmereApplication.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::InModalDialog;
using quillmere::test::MainFormTest;

TEST_F(MainFormTest, AWholeSession) {
    fs::create_directories(FDir / "Skins");
    std::ofstream(FDir / "Skins" / "one.skn") << "QPlainTextEdit { background: #eeeeff; }";
    std::ofstream(FDir / "Skins" / "two.skn") << "QPlainTextEdit { background: #ffeeee; }";
    TMainForm& form =
        Open("FontNameCbb=Quillmere Grid\r\nFontHeightSe=15\r\nSkinName=Skins/one.skn\r\n");
    EXPECT_EQ(form.SkinData.SkinFile(), "Skins/one.skn");

    Edit()->setText("BD");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_TRUE(Memo()->Text().startsWith("  ##    ")) << Memo()->Text().left(20).toStdString();

    InModalDialog([&] { QTest::keyClick(&form, Qt::Key_F12); },
                  [](QDialog* options) { options->findChild<QPushButton*>("OkBt")->click(); });
    // Back in the main window after the dialog, as the user is.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    InModalDialog([&] { QTest::keyClick(&form, Qt::Key_F11); },
                  [](QDialog* skins) {
                      auto* list = skins->findChild<QListWidget*>("ListBox");
                      ASSERT_NE(list, nullptr);
                      const auto two = list->findItems("two.skn", Qt::MatchExactly);
                      ASSERT_EQ(two.size(), 1);
                      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                        list->visualItemRect(two.front()).center());
                      skins->findChild<QPushButton*>("Closebt")->click();
                  });
    EXPECT_TRUE(form.FOptions.SkinName.ends_with("two.skn")) << form.FOptions.SkinName;

    form.FileMenuCloseClick();
    EXPECT_FALSE(form.isVisible());
    quillmere::RunGuarded([&form] { form.FormDestroy(); });
    EXPECT_NE(quillmere::test::ReadAll(FDir / "Quillmere.ini").find("two.skn"), std::string::npos);
    FForm.reset();
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace quillmere_test
