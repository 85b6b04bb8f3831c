// Widget tests run real windows on Qt's offscreen platform, with the test font installed.

#include <QtGlobal>

#include <gtest/gtest.h>

#include "QuillmereApplication.h"
#include "TestFontFiles.h"

int main(int argc, char** argv) {
#ifndef Q_OS_WIN
    // Windows' Qt has no offscreen platform: its windows go to the display (a virtual one).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    if (!quillmere::test::AddProcessFont(QUILLMERE_TEST_DATA "/QuillmereGrid.ttf")) return 1;
    quillmere::QuillmereApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
