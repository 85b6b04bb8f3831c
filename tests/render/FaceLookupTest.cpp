#include "FontMatch_p.h"

#include <string>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(FontConfig, FaceNamesResolveWhenAFaceIsChosenForThem) {
    struct Row {
        std::string Name;
        bool Resolves;
    };
    const Row rows[] = {
        {"AR PL UMing CN", true},
        {"ar pl uming cn", true},
        {"文泉驿正黑", true},  // a second name of WenQuanYi Zen Hei
        {"No Such Face 7", false},
        {"AR PL", false},
        {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(FaceNameResolves(row.Name), row.Resolves) << row.Name;
    // Settings files written on Windows name these; each is drawn with a face of its own style.
    EXPECT_EQ(AliasedFaceNames().size(), 12u);
    for (const std::string& name : AliasedFaceNames()) EXPECT_TRUE(FaceNameResolves(name)) << name;
}

}  // namespace
}  // namespace quillmere
