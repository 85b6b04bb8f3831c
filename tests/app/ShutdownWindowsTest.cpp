// The end of a Windows session: the system asks every window whether the session may end
// (WM_QUERYENDSESSION), then tells it that it ends (WM_ENDSESSION) and ends the program without
// waiting for it. The settings changed while the program ran are saved when the system asks.

#include <windows.h>

#include <string>

#include <QTimer>

#include "MainFormFixture.h"
#include "Shutdown.h"

namespace quillmere_test {
namespace {

using quillmere::test::MainFormTest;

TEST_F(MainFormTest, TheEndOfTheSessionSavesTheSettingsBeforeItEnds) {
    TMainForm& form = Open();
    // Two settings changed the way the user changes them, so the saved file shows them.
    Action("ToolsMenuVert")->trigger();
    form.FOptions.FontHeight = 33;

    LRESULT answer = FALSE;
    std::string savedWhenAsked;
    QTimer::singleShot(0, [&] {
        const auto window = reinterpret_cast<HWND>(form.winId());
        answer = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        savedWhenAsked = quillmere::test::ReadAll(FDir / "Quillmere.ini");
        SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    });
    EXPECT_EQ(quillmere::RunMainForm(form), 0);

    EXPECT_EQ(answer, TRUE);  // the session may end
    EXPECT_NE(savedWhenAsked.find("FontHovz=0\r\n"), std::string::npos) << savedWhenAsked;
    EXPECT_NE(savedWhenAsked.find("FontHeightSe=33\r\n"), std::string::npos) << savedWhenAsked;
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace quillmere_test
