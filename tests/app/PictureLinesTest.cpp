// The editor's text: lines kept as made until edited, measured, and the widest known by counts.

#include "PictureLines.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere_test {
namespace {

using quillmere::LineMeasure;
using quillmere::PictureLines;
using quillmere::TextPlace;

// Every character its own width, so that a width tells what a line holds; tabs stop every 10.
LineMeasure TestMeasure() {
    return {[](char32_t c) { return c == U'#' ? 3.0 : c == U'你' ? 5.0 : 1.0; }, 10};
}

std::string All(const PictureLines& lines) { return lines.Text({}, lines.End()); }

TEST(PictureLines, KeepsATextAsItsLinesMeasured) {
    const auto lines = PictureLines::FromText("## \n你#\n\n#", TestMeasure());
    ASSERT_EQ(lines->LineCount(), 4);
    EXPECT_EQ(lines->Line(0), "## ");
    EXPECT_EQ(lines->Line(1), "你#");
    EXPECT_EQ(lines->Line(2), "");
    EXPECT_EQ(lines->Line(3), "#");
    const std::vector<double> widths = {7, 8, 0, 3};
    for (std::ptrdiff_t i = 0; i < 4; ++i) EXPECT_EQ(lines->Width(i), widths[i]) << i;
    EXPECT_EQ(lines->Widest(), 8);
    EXPECT_EQ(lines->Bytes(), 11u);
    EXPECT_EQ(All(*lines), "## \n你#\n\n#");
    // A text that ends in a line break ends in an empty line, as an editor shows it.
    EXPECT_EQ(PictureLines::FromText("#\n", TestMeasure())->LineCount(), 2);
    EXPECT_EQ(PictureLines().LineCount(), 1);
}

TEST(PictureLines, ATabStopsAtTheNextStop) {
    const LineMeasure measure = TestMeasure();
    EXPECT_EQ(measure.Width("#\t#"), 13);
    EXPECT_EQ(measure.Width("\t\t"), 20);
    EXPECT_EQ(measure.Width("##########\t"), 40);  // at 30: the next stop is 40
}

struct ReplaceCase {
    const char* Name;
    TextPlace From;
    TextPlace To;
    const char* Text;
    const char* Result;
    TextPlace End;
};

// Every kind of edit, once on the text as made and once more on lines edited before.
TEST(PictureLines, ReplacesAnyStretchAndSaysWhereTheTextPutInEnds) {
    const std::vector<ReplaceCase> cases = {
        {"typing", {1, 4}, {1, 4}, "ab", "## \n你#ab\n##", {1, 6}},
        {"a line break", {0, 1}, {0, 1}, "\n", "#\n# \n你#\n##", {1, 0}},
        {"lines put in", {1, 0}, {1, 0}, "x\ny\n", "## \nx\ny\n你#\n##", {3, 0}},
        {"a character removed", {1, 0}, {1, 3}, "", "## \n#\n##", {1, 0}},
        {"lines joined", {0, 2}, {2, 1}, "", "###", {0, 2}},
        {"all replaced", {0, 0}, {2, 2}, "z", "z", {0, 1}},
        {"across lines replaced by lines", {0, 1}, {1, 3}, "1\n2", "#1\n2#\n##", {1, 1}},
    };
    for (const bool editedBefore : {false, true}) {
        for (const ReplaceCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (editedBefore ? ", edited before" : ""));
            auto lines = PictureLines::FromText("## \n你#\n##", TestMeasure());
            if (editedBefore) {
                // Every line gets a text of its own, with the same content.
                for (std::ptrdiff_t i = 0; i < 3; ++i) {
                    lines->Replace({i, 0}, {i, 0}, "x", TestMeasure());
                    lines->Replace({i, 0}, {i, 1}, "", TestMeasure());
                }
                ASSERT_EQ(All(*lines), "## \n你#\n##");
            }
            EXPECT_EQ(lines->Replace(c.From, c.To, c.Text, TestMeasure()), c.End);
            EXPECT_EQ(All(*lines), c.Result);
            EXPECT_EQ(lines->Bytes(), std::string(c.Result).size());
            // Every line measured as if it had been made so.
            const auto made = PictureLines::FromText(c.Result, TestMeasure());
            ASSERT_EQ(lines->LineCount(), made->LineCount());
            for (std::ptrdiff_t i = 0; i < made->LineCount(); ++i) {
                EXPECT_EQ(lines->Width(i), made->Width(i)) << i;
            }
            EXPECT_EQ(lines->Widest(), made->Widest());
        }
    }
}

// The widest line is known however lines come and go: when the widest one shrinks, the next
// widest takes its place.
TEST(PictureLines, TheWidestLineFollowsEveryEdit) {
    auto lines = PictureLines::FromText("#\n###\n##\n###", TestMeasure());
    EXPECT_EQ(lines->Widest(), 9);
    lines->Replace({1, 0}, {1, 3}, "", TestMeasure());
    EXPECT_EQ(lines->Widest(), 9);  // the other line of three
    lines->Replace({3, 1}, {3, 3}, "", TestMeasure());
    EXPECT_EQ(lines->Widest(), 6);
    lines->Replace({0, 1}, {0, 1}, "\t#", TestMeasure());
    EXPECT_EQ(lines->Widest(), 13);  // "#" to 3, a tab to 10, "#" to 13
    lines->Replace({0, 0}, {0, 0}, "#", TestMeasure());
    EXPECT_EQ(lines->Width(0), 13);  // the tab still stops at 10
    lines->Remeasure({[](char32_t) { return 1.0; }, 10});
    EXPECT_EQ(lines->Widest(), 11);
}

TEST(PictureLines, ReadsAnyStretchAndKeepsPlacesOnCharacters) {
    auto lines = PictureLines::FromText("你好\n##\n", TestMeasure());
    EXPECT_EQ(lines->Text({0, 3}, {1, 1}), "好\n#");
    EXPECT_EQ(lines->Text({1, 1}, {0, 3}), "好\n#");  // either way round
    // A column inside a character goes back to its start; places past the end stay inside.
    EXPECT_EQ(lines->Clamped({0, 4}), (TextPlace{0, 3}));
    EXPECT_EQ(lines->Clamped({5, 9}), (TextPlace{2, 0}));
    EXPECT_EQ(lines->Clamped({-1, -1}), (TextPlace{0, 0}));
    lines->Replace({1, 0}, {1, 0}, "x", TestMeasure());
    EXPECT_EQ(lines->Text({0, 3}, {1, 2}), "好\nx#");
    EXPECT_EQ(All(*lines), "你好\nx##\n");
}

}  // namespace
}  // namespace quillmere_test
