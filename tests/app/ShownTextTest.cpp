// The picture text the window shows: the start drawn for the view, and the whole made on a
// thread of its own as the editor's lines.

#include "ShownText.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QStringList>

namespace quillmere_test {
namespace {

using quillmere::FillTexts;
using quillmere::FontSpec;
using quillmere::PictureTextEngine;

const FontSpec GridFont{"Quillmere Grid", 15, 96};

// Wide and narrow cells, a character outside the BMP (a surrogate pair when shown) and a
// character the grid font draws as its missing-glyph box.
std::string MixedText(int repeats) {
    std::string text;
    for (int i = 0; i < repeats; ++i) text += "A一B😀D汉E";
    return text;
}

// The shown text of a picture as the window makes it while it waits.
QString DrawnAtOnce(PictureTextEngine& engine, bool horizontal, const std::string& text,
                    const FillTexts& fill) {
    const uint64_t bytes =
        quillmere::ShownBytes(engine, horizontal, text, GridFont, fill, UINT64_MAX);
    return QString::fromStdString(
        *quillmere::WriteShownText(engine, horizontal, text, GridFont, fill, bytes, {}));
}

QString WholePicture(bool horizontal, const std::string& text, const FillTexts& fill) {
    PictureTextEngine engine;
    return DrawnAtOnce(engine, horizontal, text, fill);
}

// A picture's start as the view at its top left shows it: side by side, the start of every
// line; stacked, the first lines.
void ExpectTopLeft(bool horizontal, const QString& start, const QString& whole) {
    if (horizontal) {
        const QStringList lines = start.split(u'\n');
        const QStringList wholeLines = whole.split(u'\n');
        ASSERT_EQ(lines.size(), wholeLines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(wholeLines[i].startsWith(lines[i])) << i;
        }
    } else {
        EXPECT_TRUE(whole.startsWith(start));
        EXPECT_TRUE(start.endsWith(u'\n'));
    }
}

struct StartCase {
    const char* Name;
    bool Horizontal;
    FillTexts Fill;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }

class ShownStartTest : public ::testing::TestWithParam<StartCase> {};

// The view shows the top left of the picture: side by side, the start of every line; stacked,
// the first lines. Whatever the view needs, the start drawn for it is exactly that part of the
// whole picture, and no more than the characters it takes.
TEST_P(ShownStartTest, IsTheTopLeftOfTheWholePicture) {
    const StartCase& c = GetParam();
    const std::string text = MixedText(12);
    const QString whole = WholePicture(c.Horizontal, text, c.Fill);
    for (const qsizetype need : {qsizetype{1}, qsizetype{60}, qsizetype{500}}) {
        SCOPED_TRACE(need);
        // Side by side a view needs columns; stacked, it needs lines.
        const auto enough = [&c, need](const QString& part) {
            const QStringList lines = part.split(u'\n', Qt::SkipEmptyParts);
            if (!c.Horizontal) return lines.size() >= need;
            return std::all_of(lines.begin(), lines.end(),
                               [need](const QString& line) { return line.size() >= need; });
        };
        PictureTextEngine engine;
        const quillmere::ShownStart start = quillmere::DrawShownStart(
            engine, c.Horizontal, text, GridFont, c.Fill, UINT64_MAX, enough);
        EXPECT_TRUE(enough(start.Text));
        EXPECT_FALSE(start.Whole);
        EXPECT_LT(start.Text.size(), whole.size());
        ExpectTopLeft(c.Horizontal, start.Text, whole);
    }
    // A view that nothing fills gets the whole picture; or as much as the bound allows, from
    // whole characters.
    PictureTextEngine engine;
    const auto never = [](const QString&) { return false; };
    const quillmere::ShownStart all =
        quillmere::DrawShownStart(engine, c.Horizontal, text, GridFont, c.Fill, UINT64_MAX, never);
    EXPECT_TRUE(all.Whole);
    EXPECT_EQ(all.Text, whole);
    const quillmere::ShownStart bounded =
        quillmere::DrawShownStart(engine, c.Horizontal, text, GridFont, c.Fill, 3000, never);
    EXPECT_FALSE(bounded.Whole);
    EXPECT_GE(bounded.Text.toUtf8().size(), 3000);
    EXPECT_LT(bounded.Text.size(), whole.size());
    ExpectTopLeft(c.Horizontal, bounded.Text, whole);
}

INSTANTIATE_TEST_SUITE_P(
    Arrangements, ShownStartTest,
    ::testing::Values(StartCase{"SideBySide", true, {"#", "."}},
                      StartCase{"Stacked", false, {"#", "."}},
                      StartCase{"SideBySideInSeveralBytes", true, {"回回", "　"}},
                      StartCase{"StackedWithAnEmptyBlank", false, {"@@@", ""}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.Name); });

// Advances made up for the test: every character its own width, so that a line's width tells
// which characters it holds.
quillmere::LineMeasure TestMeasure() {
    return {[](char32_t c) { return c == U'#' ? 3.0 : c == U'.' ? 1.0 : 7.0; }, 80};
}

// The lines made for the editor on a thread of its own are those of drawing at once, measured.
TEST(MakePictureLines, MakesTheLinesOfDrawingAtOnceMeasured) {
    const std::string text = MixedText(40);
    const FillTexts fill{"##", ".."};
    const QString whole = WholePicture(true, text, fill);
    PictureTextEngine engine;
    const uint64_t bytes =
        quillmere::ShownBytes(engine, true, text, GridFont, fill, uint64_t{1} << 30);
    std::unique_ptr<quillmere::PictureLines> made;
    std::thread([&] {
        made = quillmere::MakePictureLines(engine, true, text, GridFont, fill, bytes, TestMeasure(),
                                           {});
    }).join();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(QString::fromStdString(made->Text({}, made->End())), whole);
    const QStringList lines = whole.split(u'\n');
    ASSERT_EQ(made->LineCount(), lines.size());
    double widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double width =
            3.0 * lines[i].count(u'#') + lines[i].count(u'.') + 7.0 * lines[i].count(u' ');
        EXPECT_EQ(made->Width(i), width) << i;
        widest = std::max(widest, width);
    }
    EXPECT_EQ(made->Widest(), widest);
    EXPECT_EQ(quillmere::FillCharacters({"#回#", " 回"}), U" #回");
}

// A stopped build makes nothing and hands back the engine as it found it.
TEST(MakePictureLines, StoppingMakesNothingAndFreesTheEngine) {
    const std::string text = MixedText(400);
    const FillTexts fill{"########", "........"};
    PictureTextEngine engine;
    const uint64_t bytes =
        quillmere::ShownBytes(engine, false, text, GridFont, fill, uint64_t{1} << 30);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(quillmere::MakePictureLines(engine, false, text, GridFont, fill, bytes, TestMeasure(),
                                          stopped.get_token()),
              nullptr);
    EXPECT_EQ(DrawnAtOnce(engine, false, "B一D", fill), WholePicture(false, "B一D", fill));
}

// A picture that comes out larger than its estimate is a failure; nothing is written past what
// was sized.
TEST(MakePictureLines, APictureLargerThanItsEstimateFails) {
    PictureTextEngine engine;
    try {
        quillmere::MakePictureLines(engine, true, MixedText(3), GridFont, {"#", "."}, 10,
                                    TestMeasure(), {});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "字符画的大小与估计不符。");
    }
}

}  // namespace
}  // namespace quillmere_test
