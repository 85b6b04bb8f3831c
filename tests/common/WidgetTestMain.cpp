// Widget tests run real windows on Qt's offscreen platform, with the test font installed.

#include <cstdlib>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "FontConfig.h"
#include "QuillmereApplication.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    quillmere::EnsureFontConfig();
    FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(
                                                     QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"));
    quillmere::QuillmereApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
