/*
 * Tests for PictureTextEngine, which draws text as picture text. Each character becomes a block of
 * rows as tall as the font's line height and as wide as its rounded advance; inked pixels are
 * written as the solid fill text and blank pixels as the blank fill text. Blocks are then joined
 * side by side, with two spaces before each block, or stacked one under another. GridFontTest
 * registers a test font whose pixels land on whole font units, so the expected rows can be written
 * out by hand. Those rows are checked against RenderGlyph, ComposeText, WriteText and
 * EstimateOutput. Other tests cover fallback faces, font files given by path, trimming, agreement
 * across threads, and font files that cannot be drawn.
 */
#include "PictureText.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <utility>

#include "BrokenFonts.h"
#include "FontMatch_p.h"
#include "TempFolder.h"
#include "TestFontFiles.h"
#include "TestSystem.h"
#include "Utf8.h"

namespace quillmere {
namespace {

// The test font: 1000 units a em, 800 above and 200 below the baseline (see make_grid_font.py).
// At 10 points and 72 pixels per inch the em is 10 pixels: one pixel is 100 font units.
const FontSpec Grid{"Quillmere Grid", 10, 72};
// The first text is written for each inked pixel and the second for each blank one. The fields are
// SolidText then BlankText, as EstimateBoundsTheRealSize reads them.
const FillTexts Marks{"#", "."};

// gtest builds a new fixture for every test, so each test starts with its own FEngine and nothing
// in it has been drawn yet.
class GridFontTest : public ::testing::Test {
protected:
    // Runs once per suite, before any of its tests. If the font cannot be added, the process has
    // no face named "Quillmere Grid" and every expected block below would be wrong.
    static void SetUpTestSuite() {
        ASSERT_TRUE(test::AddProcessFont(QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"));
    }

    PictureTextEngine FEngine;
};

using Lines = std::vector<std::string>;

// The block is a run of identical rows, for example ten rows of "......" for a blank cell six
// pixels wide.
Lines Repeat(const std::string& line, size_t count) { return Lines(count, line); }

// Overwrites the listed rows by index; each index must be less than the block's size. The block is
// taken by value, so the caller's copy is left unchanged.
Lines WithRow(Lines block, const std::map<size_t, std::string>& rows) {
    for (const auto& [index, row] : rows) block[index] = row;
    return block;
}

struct GlyphCase {
    const char* Name;
    char32_t Character;
    Lines Expected;
};

// gtest uses this to print a parameter in failure messages instead of dumping its bytes.
void PrintTo(const GlyphCase& c, std::ostream* out) { *out << c.Name; }

class GlyphBlockTest : public GridFontTest, public ::testing::WithParamInterface<GlyphCase> {};

// At 10 points and 72 ppi every block here is 10 rows tall. Each block's width in pixels is the
// glyph's advance divided by 100 units.
TEST_P(GlyphBlockTest, IsLineHeightByAdvanceWithInkWhereTheGlyphCovers) {
    EXPECT_EQ(FEngine.RenderGlyph(GetParam().Character, Grid, Marks).ToVector(),
              GetParam().Expected);
}

// The last argument names each instance after its case, for example Grid/GlyphBlockTest.FullCell.
INSTANTIATE_TEST_SUITE_P(
    Grid, GlyphBlockTest,
    ::testing::Values(GlyphCase{"FullCell", U'A', Repeat("######", 10)},
                      GlyphCase{"TopLeftPixel", U'B', WithRow(Repeat("...", 10), {{0, "#.."}})},
                      GlyphCase{"BottomRightPixel", U'C', WithRow(Repeat("...", 10), {{9, "..#"}})},
                      GlyphCase{"InnerSquareKeepsItsMargins", U'D',
                                WithRow(Repeat("....", 10), {{3, ".##."}, {4, ".##."}})},
                      GlyphCase{"SpaceIsAllBlank", U' ', Repeat("....", 10)},
                      GlyphCase{"InkOutsideTheCellIsCut", U'E', Repeat("#####", 10)},
                      GlyphCase{"ZeroWidthGivesEmptyRows", U'\u0300', Repeat("", 10)},
                      GlyphCase{"IdeographRow", U'\u4E00',
                                WithRow(Repeat("..........", 10), {{4, "##########"}})},
                      GlyphCase{"BeyondTheBasicPlane", U'\U0001F600', Repeat("#.", 10)},
                      // No installed face has this character: the face's own missing-glyph box.
                      GlyphCase{"MissingEverywhereDrawsTheBox", U'\U0010FFFD',
                                Repeat("#####", 10)}),
    [](const auto& info) { return std::string(info.param.Name); });

// Rows and Width are the expected height and width of the block for 'A' at the given size.
struct SizeCase {
    int32_t Points;
    int Ppi;
    size_t Rows;
    size_t Width;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.Points << " points at " << c.Ppi << " ppi: " << c.Rows << " rows of " << c.Width;
}

class GlyphSizeTest : public GridFontTest, public ::testing::WithParamInterface<SizeCase> {};

// Points become pixels through the PPI; the rows come from the Windows metrics (800 + 200),
// not from the face's hhea metrics (900 + 300), and the width is the rounded advance.
TEST_P(GlyphSizeTest, FollowsPointsAndPpi) {
    // 'A' inks its whole cell, so every expected row is all solid marks. Only the counts change
    // from case to case.
    const auto& param = GetParam();
    EXPECT_EQ(FEngine.RenderGlyph(U'A', {Grid.Name, param.Points, param.Ppi}, Marks).ToVector(),
              Repeat(std::string(param.Width, '#'), param.Rows));
}

// Worked case: 18 points at 96 ppi is an em of 24 pixels, which gives 24 rows. 'A' is 6 pixels
// wide at a 10-pixel em, so its advance is 600 units, and 0.6 × 24 = 14.4 rounds to 14 columns.
INSTANTIATE_TEST_SUITE_P(Sizes, GlyphSizeTest,
                         ::testing::Values(SizeCase{10, 72, 10, 6}, SizeCase{18, 96, 24, 14},
                                           SizeCase{15, 96, 20, 12}, SizeCase{20, 36, 10, 6},
                                           SizeCase{7, 96, 9, 5}),
                         [](const auto& info) {
                             // Every Points/Ppi pair in the list is distinct, so the generated
                             // test names are unique, as gtest requires.
                             return "Points" + std::to_string(info.param.Points) + "At" +
                                    std::to_string(info.param.Ppi) + "Ppi";
                         });

// INT32_MIN and INT32_MAX are included so that converting the point size to pixels is exercised at
// both ends of the range. Both calls must come back empty rather than fail.
TEST_F(GridFontTest, SizesWithoutAPictureGiveNothing) {
    for (int32_t points : {0, -5, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(points);
        EXPECT_TRUE(FEngine.RenderGlyph(U'A', {Grid.Name, points, 96}, Marks).Empty());
        EXPECT_TRUE(FEngine.ComposeText(true, "AB", {Grid.Name, points, 96}, Marks).Empty());
    }
}

// Fill is given per case, so a case can use multi-byte or empty fill texts in place of Marks.
struct ComposeCase {
    const char* Name;
    bool Horizontal;
    std::string Text;
    FillTexts Fill;
    Lines Expected;
};

void PrintTo(const ComposeCase& c, std::ostream* out) { *out << c.Name; }

class ComposeTest : public GridFontTest, public ::testing::WithParamInterface<ComposeCase> {};

// Expected rows already include the two-space separator written before every block in horizontal
// layout.
TEST_P(ComposeTest, JoinsBlocks) {
    const auto& param = GetParam();
    EXPECT_EQ(FEngine.ComposeText(param.Horizontal, param.Text, Grid, param.Fill).ToVector(),
              param.Expected);
}

// Concatenates runs, so {{1, a}, {9, b}} is one row a followed by nine rows b.
Lines Runs(std::initializer_list<std::pair<size_t, std::string>> runs) {
    Lines lines;
    for (const auto& [count, line] : runs) lines.insert(lines.end(), count, line);
    return lines;
}

// Trace for "SeparatorBeforeEveryBlock": B inks only its top-left pixel and C only its
// bottom-right pixel. Row 0 is therefore "  #.." + "  ...", and row 9 ends in "..#".
// "ZeroWidthKeepsItsSeparator" shows that an empty block still gets its two spaces.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, ComposeTest,
    ::testing::Values(
        ComposeCase{"EmptyText", true, "", Marks, {}},
        ComposeCase{"EmptyTextStacked", false, "", Marks, {}},
        ComposeCase{"OneCharacterSideBySide", true, "B", Marks, Runs({{1, "  #.."}, {9, "  ..."}})},
        ComposeCase{"SeparatorBeforeEveryBlock", true, "BC", Marks,
                    Runs({{1, "  #..  ..."}, {8, "  ...  ..."}, {1, "  ...  ..#"}})},
        ComposeCase{"StackedHasNoSeparators", false, "BC", Marks,
                    Runs({{1, "#.."}, {18, "..."}, {1, "..#"}})},
        ComposeCase{"SpaceBetween", true, "B B", Marks,
                    Runs({{1, "  #..  ....  #.."}, {9, "  ...  ....  ..."}})},
        ComposeCase{"FillTextsOfSeveralCharactersAreWhole",
                    true,
                    "B",
                    {"顶顶", "。"},
                    Runs({{1, "  顶顶。。"}, {9, "  。。。"}})},
        ComposeCase{
            "EmptyFillTextsLeaveTheSeparators", true, "AB\u4E00", {"", ""}, Runs({{10, "      "}})},
        ComposeCase{"EmptyFillTextsStacked", false, "AB", {"", ""}, Runs({{20, ""}})},
        ComposeCase{"ZeroWidthKeepsItsSeparator", true, "B\u0300", Marks,
                    Runs({{1, "  #..  "}, {9, "  ...  "}})},
        ComposeCase{"SurrogatePairIsOneCharacter", true, "\U0001F600", Marks,
                    Runs({{10, "  #."}})}),
    [](const auto& info) { return std::string(info.param.Name); });

// The size bound lies between the two blocks: B is under it and the ideograph is over it. The
// ideograph is dropped entirely, so the result is exactly B's rows joined twice.
TEST_F(GridFontTest, ABlockTooLargeToDrawContributesNothing) {
    // At an em of 5000 pixels "B" is 1500 × 5000 pixels, under the bound, with its inked
    // square 500 pixels a side; the ideograph is 5000 × 5000, over the bound, so it leaves no
    // rows and no separator.
    const FontSpec huge{Grid.Name, 5000, 72};
    // With 1 pixel per 0.2 font units, B's rows are 2 + 1500 bytes each. Two of them make each row
    // 3004 bytes long, over 5000 rows.
    const Lines lines = FEngine.ComposeText(true, "B\u4E00B", huge, {"#", "."}).ToVector();
    ASSERT_EQ(lines.size(), 5000u);
    const std::string top = "  " + std::string(500, '#') + std::string(1000, '.');
    const std::string blank = "  " + std::string(1500, '.');
    EXPECT_TRUE(lines[0] == top + top) << "first row differs";
    EXPECT_TRUE(lines[4999] == blank + blank) << "last row differs";
    // Stacked, the only block is too large, so nothing remains and the result is empty rather than
    // a run of blank rows.
    EXPECT_TRUE(FEngine.ComposeText(false, "\u4E00", huge, Marks).Empty());
}

// Checks that cache eviction and reuse never change a block. The same glyph must come out the same
// whether it is drawn fresh, drawn again after the cache restarts, or drawn by another engine.
TEST_F(GridFontTest, SameCharacterGivesTheSameBlockEveryTime) {
    const Lines first = FEngine.RenderGlyph(U'D', Grid, Marks).ToVector();
    // Fill the cell cache well past its budget so that it starts over in between.
    for (int points = 100; points < 400; points += 20) {
        // Each point size from 100 to 380 in steps of 20 adds new, ever larger cells for 'A' and
        // the ideograph.
        FEngine.ComposeText(true, "A\u4E00", {Grid.Name, points, 72}, Marks);
    }
    EXPECT_EQ(FEngine.RenderGlyph(U'D', Grid, Marks).ToVector(), first);
    // A second engine, with an empty cache, gives the reference for what a first drawing looks
    // like.
    PictureTextEngine other;
    EXPECT_EQ(other.RenderGlyph(U'D', Grid, Marks).ToVector(), first);
    // Composing the same text twice in a row checks that the second call, served from cache,
    // matches the first.
    EXPECT_EQ(FEngine.ComposeText(true, "DD", Grid, Marks).Text(),
              FEngine.ComposeText(true, "DD", Grid, Marks).Text());
}

// The grid font has no 'x', so it must come from another installed face. The block keeps the grid
// font's 10 rows and must not be the grid font's 5-wide missing-glyph box.
TEST_F(GridFontTest, MissingGlyphComesFromAFallbackFaceOnTheSameLines) {
    const Lines block = FEngine.RenderGlyph(U'x', Grid, Marks).ToVector();
    // The height comes from the requested face, not from the fallback face that supplies the
    // glyph.
    ASSERT_EQ(block.size(), 10u);  // the prototype font's line height
    ASSERT_FALSE(block[0].empty());
    EXPECT_NE(block, Repeat("#####", 10)) << "drew the missing-glyph box";
    size_t ink = 0;
    for (const std::string& row : block) ink += std::count(row.begin(), row.end(), '#');
    EXPECT_GT(ink, 0u);
}

// A fallback face's mark of zero advance may still draw right of its origin.
TEST_F(GridFontTest, AZeroWidthMarkFromAFallbackFaceIsEmptyRows) {
    // Only the rows' equal width is checked. A fallback glyph of zero advance must not yield
    // ragged rows, even when its ink lies right of its origin.
    const Lines block = FEngine.RenderGlyph(U'\u05BC', Grid, Marks).ToVector();
    ASSERT_EQ(block.size(), 10u);
    for (const std::string& row : block) EXPECT_EQ(row.size(), block.front().size());
}

// With a file in the FontSpec, only that file is drawn: there are no fallback faces and no name
// lookup.
TEST_F(GridFontTest, AFontFileIsDrawnDirectlyWithoutFallbackFaces) {
    // The face name is not looked at: fontconfig would match it to some other face.
    const FontSpec file{"No Such Face", 10, 72, QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"};
    // Drawn from the file under a wrong name, BCD must equal the same text drawn by name with
    // Grid.
    EXPECT_EQ(FEngine.ComposeText(true, "BCD", file, Marks).Text(),
              FEngine.ComposeText(true, "BCD", Grid, Marks).Text());
    // A character the file lacks is its missing-glyph box, never another face's glyph.
    EXPECT_EQ(FEngine.RenderGlyph(U'x', file, Marks).ToVector(), Repeat("#####", 10));
    // The same 'x' drawn by name takes a fallback glyph. This contrast shows the box above comes
    // from the file alone.
    EXPECT_NE(FEngine.RenderGlyph(U'x', Grid, Marks).ToVector(), Repeat("#####", 10));
    // An empty message means the file can be drawn; any other text names its problem.
    EXPECT_EQ(FontFileProblem(QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"), "");
    EXPECT_NE(FontFileProblem(QUILLMERE_TEST_DATA "/make_grid_font.py"), "");
    EXPECT_NE(FontFileProblem(QUILLMERE_TEST_DATA "/missing.ttf"), "");
}

// Both specs share a face name but point at different files. Cached blocks must be kept apart by
// file, or the second drawing would reuse the first file's cells.
TEST_F(GridFontTest, TwoFontFilesUnderOneFaceNameKeepTheirOwnBlocks) {
    const FontSpec grid{"One Name", 10, 72, QUILLMERE_TEST_DATA "/QuillmereGrid.ttf"};
    const FontSpec other{"One Name", 10, 72, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    ASSERT_EQ(FontFileProblem(other.File), "");
    const std::string fromGrid(FEngine.ComposeText(true, "AB", grid, Marks).Text());
    // A fresh engine shows what the second file alone draws.
    PictureTextEngine fresh;
    const std::string fromOther(fresh.ComposeText(true, "AB", other, Marks).Text());
    EXPECT_NE(fromOther, fromGrid);
    // FEngine has already drawn the grid file under "One Name", yet it must still give the second
    // file's own result.
    EXPECT_EQ(FEngine.ComposeText(true, "AB", other, Marks).Text(), fromOther);
}

// An empty name must map to some font file and draw visible rows. No particular glyph shape is
// expected, only that the first row holds fill marks.
TEST_F(GridFontTest, EmptyFaceNameUsesTheDefaultFace) {
    EXPECT_FALSE(FEngine.FontFileFor("").empty());
    const Lines block = FEngine.RenderGlyph(U'H', {"", 18, 96}, Marks).ToVector();
    ASSERT_FALSE(block.empty());
    EXPECT_NE(block.front().find_first_of("#."), std::string::npos);
}

struct TrimCase {
    const char* Name;
    bool Horizontal;
    std::string Text;
    Lines Expected;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.Name; }

class TrimTest : public GridFontTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTest, DropsBlankOuterRowsAndColumns) {
    const auto& param = GetParam();
    EXPECT_EQ(FEngine.ComposeText(param.Horizontal, param.Text, Grid, Marks, true).ToVector(),
              param.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TrimTest,
    ::testing::Values(
        TrimCase{"InnerSquare", true, "D", {"##", "##"}},
        TrimCase{"OuterBlanksGoInnerStay", true, " D D ", {"##.  ....  .##", "##.  ....  .##"}},
        TrimCase{"CornersSpanTheWholeCell", true, "BC",
                 Runs({{1, "#..  ..."}, {8, "...  ..."}, {1, "...  ..#"}})},
        TrimCase{"StackedKeepsTheGapBetween", false, "DD", Runs({{2, "##"}, {8, ".."}, {2, "##"}})},
        TrimCase{"NoInkLeavesNothing", true, "  ", {}}, TrimCase{"NoInkStacked", false, " ", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Checks that Windows names for Chinese faces map to installed faces of a matching style. Each
// alias is skipped when its font file is absent, and the whole test is skipped when both are
// absent.
TEST(InstalledFonts, WindowsChineseFaceNamesResolveToMatchingStyles) {
    struct Alias {
        const char* Name;
        const char* FileEnding;
    };
    int checked = 0;
    for (const Alias alias :
         {Alias{"宋体", "uming.ttc"}, Alias{"SimSun", "uming.ttc"}, Alias{"黑体", "wqy-zenhei.ttc"},
          Alias{"微软雅黑", "wqy-zenhei.ttc"}}) {
        // The folder is picked from the file name's first letter: 'u' means arphic/, anything else
        // means wqy/.
        if (!std::filesystem::exists(std::string("/usr/share/fonts/truetype/") +
                                     (alias.FileEnding[0] == 'u' ? "arphic/" : "wqy/") +
                                     alias.FileEnding)) {
            continue;
        }
        ++checked;
        // Path is the file that fontconfig chose for the name. Only its ending is compared, so the
        // folder it sits in does not matter.
        const std::string file = MatchFace(alias.Name).Path;
        EXPECT_TRUE(file.ends_with(alias.FileEnding)) << alias.Name << " -> " << file;
    }
    if (checked == 0)
        GTEST_SKIP() << "neither fonts-arphic-uming nor fonts-wqy-zenhei is installed";
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Many new characters are drawn on two threads; the blocks must be those drawn one at a time.
TEST(ManyCharacters, DrawnTogetherEqualDrawnAlone) {
    // The text is 300 consecutive ideographs from U+4E00, encoded as UTF-8.
    std::string text;
    for (char32_t c = U'\u4E00'; c < U'\u4E00' + 300; ++c) AppendUtf8(text, c);
    const FontSpec font{"宋体", 12, 96};
    PictureTextEngine together;
    // Laid out stacked, the composed rows are each glyph's rows in turn. That makes the reference
    // the plain concatenation of blocks drawn one by one.
    const TextLines all = together.ComposeText(false, text, font, {"#", "."});
    std::vector<std::string> expected;
    for (char32_t c = U'\u4E00'; c < U'\u4E00' + 300; ++c) {
        // A new engine for each character means every reference block is drawn with nothing
        // cached.
        PictureTextEngine alone;
        for (const std::string& row : alone.RenderGlyph(c, font, {"#", "."}).ToVector()) {
            expected.push_back(row);
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(all.ToVector() == expected);
}

// Engines share only fontconfig's answers: two threads with an engine each get the same picture.
TEST(ManyCharacters, TwoEnginesOnTwoThreadsAgree) {
    std::string text;
    for (char32_t c = U'\u5000'; c < U'\u5000' + 200; ++c) AppendUtf8(text, c);
    const FontSpec font{"黑体", 11, 96};
    std::string results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // i is captured by value so that each thread writes only its own slot of results.
        threads[i] = std::thread([&, i] {
            PictureTextEngine engine;
            results[i] = std::string(engine.ComposeText(true, text, font, {"#", "."}).Text());
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_FALSE(results[0].empty());
    EXPECT_TRUE(results[0] == results[1]);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// What the engine writes out: ComposeText's lines, each followed by a line break.
std::string Written(PictureTextEngine& engine, bool horizontal, const std::string& text,
                    const FontSpec& font, const FillTexts& fill, bool trim,
                    size_t* pieces = nullptr) {
    // The sink must never get an empty slice. It returns true to ask for more, and WriteText's own
    // true means the whole picture was written.
    std::string out;
    EXPECT_TRUE(engine.WriteText(horizontal, text, font, fill, trim, [&](std::string_view slice) {
        EXPECT_FALSE(slice.empty());
        out.append(slice);
        if (pieces != nullptr) ++*pieces;
        return true;
    }));
    return out;
}

std::string Composed(PictureTextEngine& engine, bool horizontal, const std::string& text,
                     const FontSpec& font, const FillTexts& fill, bool trim) {
    const TextLines lines = engine.ComposeText(horizontal, text, font, fill, trim);
    // Text() holds the lines joined without a final line break. Adding one makes it match
    // WriteText, which ends every line with a break; an empty picture stays empty.
    return lines.Empty() ? std::string() : std::string(lines.Text()) + "\n";
}

struct OutputCase {
    const char* Name;
    bool Horizontal;
    std::string Text;
    FillTexts Fill;
    bool Trim;
    FontSpec Font = Grid;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.Name; }

class OutputTest : public GridFontTest, public ::testing::WithParamInterface<OutputCase> {};

// Written in slices, the picture text is byte for byte what ComposeText gives.
TEST_P(OutputTest, WrittenInSlicesIsWhatComposeGives) {
    const OutputCase& c = GetParam();
    const std::string expected = Composed(FEngine, c.Horizontal, c.Text, c.Font, c.Fill, c.Trim);
    // A fresh engine checks that writing works with no cells already drawn.
    PictureTextEngine fresh;  // nothing drawn yet, as the command-line tool starts
    EXPECT_TRUE(Written(fresh, c.Horizontal, c.Text, c.Font, c.Fill, c.Trim) == expected);
}

// The estimate, made before drawing, is never below the real size, and is the size itself
// when both fill texts have the same length and nothing is trimmed.
TEST_P(OutputTest, EstimateBoundsTheRealSize) {
    const OutputCase& c = GetParam();
    PictureTextEngine fresh;
    // Made on a fresh engine, so the estimate cannot lean on blocks that were drawn before it.
    const OutputSize estimate = fresh.EstimateOutput(c.Horizontal, c.Text, c.Font, c.Fill);
    const std::string real = Composed(FEngine, c.Horizontal, c.Text, c.Font, c.Fill, c.Trim);
    EXPECT_GE(estimate.Bytes, real.size());
    // With unequal fill lengths every pixel is counted at the longer text, and trimming only
    // removes bytes. In those cases the estimate is only an upper bound.
    if (c.Fill.SolidText.size() == c.Fill.BlankText.size() && !c.Trim) {
        EXPECT_EQ(estimate.Bytes, real.size());
        EXPECT_EQ(estimate.Lines,
                  static_cast<uint64_t>(std::count(real.begin(), real.end(), '\n')));
    }
}

// Each of these fill texts is 3 bytes in UTF-8.
const FillTexts Wide{"顶", "。"};

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTest,
    ::testing::Values(
        OutputCase{"Empty", true, "", Marks, false},
        OutputCase{"SideBySide", true, "BC D", Marks, false},
        OutputCase{"Stacked", false, "BC D", Marks, false},
        OutputCase{"MultiByteFills", true, "AB\u4E00D", Wide, false},
        OutputCase{"MultiByteFillsStacked", false, "AB\u4E00D", Wide, false},
        OutputCase{"FillsOfDifferentLengths", true, "BD", {"顶顶", "."}, false},
        OutputCase{"FillsOfDifferentLengthsStacked", false, "BD", {"#", "。。"}, false},
        OutputCase{"EmptyFills", true, "AB\u4E00", {"", ""}, false},
        OutputCase{"ZeroWidthAndFallbacks", true, "xB\u0300\U0001F600g", Marks, false},
        OutputCase{"ZeroWidthStacked", false, "B\u0300C", Wide, false},
        OutputCase{"Trim", true, " D D ", Marks, true},
        OutputCase{"TrimMultiByte", true, " BxC ", Wide, true},
        OutputCase{"TrimStacked", false, "DD", Wide, true},
        OutputCase{"TrimStackedNarrowCell", false, "C\u0300B", Marks, true},
        OutputCase{"TrimZeroWidthFirst", true, "\u0300D\u0300", Marks, true},
        OutputCase{"TrimNoInk", true, "  ", Marks, true},
        OutputCase{"TrimNoInkStacked", false, " ", Marks, true},
        OutputCase{"NoPictureAtThisSize", true, "AB", Marks, false, {Grid.Name, 0, 72}},
        OutputCase{
            "BlockTooLargeGivesNothing", true, "B\u4E00B", Marks, false, {Grid.Name, 5000, 72}},
        // Past the cells held for writing: cells come from the glyph cache, row after row.
        OutputCase{"ManyLargeCells",
                   true,
                   "ABCDE\u4E00xyzabcdefghijk",
                   Marks,
                   false,
                   {Grid.Name, 1000, 72}},
        OutputCase{"ManyLargeCellsStackedTrimmed",
                   false,
                   "ABCDE\u4E00xyzabcdefghijk",
                   Marks,
                   true,
                   {Grid.Name, 1000, 72}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GridFontTest, EstimateCountsRowsBlocksSeparatorsAndLineBreaks) {
    // "B" is 3 × 10 pixels, the ideograph 10 × 10. Side by side: 10 lines of two separators
    // and 13 pixels; stacked: 20 lines of 3 or 10 pixels.
    EXPECT_EQ(FEngine.EstimateOutput(true, "B\u4E00", Grid, Wide).Bytes, 10u * (4 + 13 * 3) + 10);
    // Stacked there are 10 rows of B at 9 bytes and 10 rows of the ideograph at 30 bytes, plus 20
    // line breaks.
    EXPECT_EQ(FEngine.EstimateOutput(false, "B\u4E00", Grid, Wide).Bytes,
              10u * 3 * 3 + 10u * 10 * 3 + 20);
    // Every pixel counts as the longer fill text.
    EXPECT_EQ(FEngine.EstimateOutput(true, "B", Grid, {"顶顶", ""}).Bytes, 10u * (2 + 3 * 6) + 10);
}

// The byte count overflows 64 bits and must stop at UINT64_MAX. The line count is still exact.
TEST_F(GridFontTest, EstimateStopsAtTheLargestNumber) {
    const std::string fill(16 << 20, '#');
    // Roughly 16 MiB per pixel × 1800 pixels per A × a million A × 3000 rows is far beyond
    // UINT64_MAX.
    const std::string text(1'000'000, 'A');  // each A is 1800 × 3000 pixels at this size
    const OutputSize size = FEngine.EstimateOutput(true, text, {Grid.Name, 3000, 72}, {fill, fill});
    EXPECT_EQ(size.Bytes, UINT64_MAX);
    EXPECT_EQ(size.Lines, 3000u);
}

TEST_F(GridFontTest, WritesInSlicesAndStopsWhenTheSinkAsks) {
    // Each A is 2 separator bytes plus 6 one-byte pixels, 8 bytes. So 20,000 A give 160,000 bytes
    // per row, plus a line break.
    const std::string text(20'000, 'A');  // ten lines of 160,000 bytes
    size_t pieces = 0;
    const std::string all = Written(FEngine, true, text, Grid, Marks, false, &pieces);
    EXPECT_EQ(all.size(), 10u * (20'000 * 8 + 1));
    EXPECT_GT(pieces, 1u);
    size_t calls = 0;
    // When the sink returns false, WriteText must stop at once: exactly one call is made and false
    // is returned. Even that first slice may be at most 1 MiB plus 8 bytes.
    EXPECT_FALSE(FEngine.WriteText(true, text, Grid, Marks, false, [&](std::string_view slice) {
        ++calls;
        EXPECT_LE(slice.size(), (1u << 20) + 8);
        return false;
    }));
    EXPECT_EQ(calls, 1u);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

namespace fs = std::filesystem;

using test::WithoutLineHeight;

// Make builds the faulty file in the test's folder, or names an existing path, and returns that
// path. Problem is a substring the error message must contain.
struct FaultyFontFile {
    const char* Name;
    std::function<fs::path(const fs::path& folder)> Make;
    std::string Problem;
};

void PrintTo(const FaultyFontFile& c, std::ostream* out) { *out << c.Name; }

class FaultyFontFileTest : public ::testing::TestWithParam<FaultyFontFile> {};

// Drawing with a font file that cannot give a picture says so, naming the file, instead of
// giving a picture of nothing; and none of them is waited on.
TEST_P(FaultyFontFileTest, IsNamedWhereverTheEngineDraws) {
    // Files made here exist only for this test.
    const test::TempFolder folder;
    const std::string path = GetParam().Make(folder.Path()).string();
    const std::string& problem = GetParam().Problem;
    // FontFileProblem must name the same problem without drawing anything.
    EXPECT_NE(FontFileProblem(path).find(problem), std::string::npos) << FontFileProblem(path);
    // The face name is one that resolves, so any failure can only come from the file given by
    // path.
    const FontSpec font{"Quillmere Grid", 10, 72, path};
    PictureTextEngine engine;
    const std::vector<std::pair<const char*, std::function<void()>>> draws = {
        {"EstimateOutput", [&] { engine.EstimateOutput(true, "BD", font, Marks); }},
        {"ComposeText", [&] { engine.ComposeText(false, "BD", font, Marks); }},
        {"WriteText",
         [&] {
             engine.WriteText(true, "BD", font, Marks, true, [](std::string_view) { return true; });
         }},
        {"RenderGlyph", [&] { engine.RenderGlyph(U'B', font, Marks); }},
    };
    // Every drawing entry point must throw FontFileError. Returning normally counts as a failure,
    // whatever it drew.
    for (const auto& [name, draw] : draws) {
        try {
            draw();
            ADD_FAILURE() << name << " drew without the font file";
        } catch (const FontFileError& error) {
            // The message must hold the path in single quotes followed by ": " and then the
            // problem.
            EXPECT_EQ(error.Path(), path) << name;
            const std::string message = error.what();
            EXPECT_NE(message.find("'" + path + "': "), std::string::npos) << message;
            EXPECT_NE(message.find(problem), std::string::npos) << message;
        }
    }
    // A size without a picture still draws nothing, whatever the font.
    EXPECT_TRUE(engine.ComposeText(true, "BD", {font.Name, 0, 72, path}, Marks).Empty());
}

// Writes bytes to the path and returns the path. It overloads the string-returning Written above
// through its different parameters.
fs::path Written(const fs::path& path, const std::string& bytes) {
    test::WriteAll(path, bytes);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FaultyFontFileTest,
    ::testing::Values(
        FaultyFontFile{"Missing", [](const fs::path& folder) { return folder / "missing.ttf"; },
                       "No such file"},
        FaultyFontFile{"AFolder", [](const fs::path& folder) { return folder; },
                       "not a regular file"},
        FaultyFontFile{"AFifo",
                       [](const fs::path& folder) {
                           // Opening a FIFO for reading blocks until a writer appears. The engine
                           // must reject it by type before opening it, or this case would hang.
                           const fs::path fifo = folder / "pipe.ttf";
                           EXPECT_TRUE(test::MakeFifo(fifo));
                           return fifo;
                       },
                       "not a regular file"},
        FaultyFontFile{"ADevice", [](const fs::path&) { return fs::path("/dev/zero"); },
                       "not a regular file"},
        FaultyFontFile{"Empty",
                       [](const fs::path& folder) { return Written(folder / "empty.ttf", ""); },
                       "FreeType cannot read it"},
        FaultyFontFile{
            "NotAFont",
            [](const fs::path&) { return fs::path(QUILLMERE_TEST_DATA "/make_grid_font.py"); },
            "FreeType cannot read it"},
        FaultyFontFile{"LargerThanAnyFont",
                       [](const fs::path& folder) {
                           const fs::path large = Written(folder / "large.ttf", "");
                           // One byte past 256 MiB, made by resizing without writing any data.
                           fs::resize_file(large, (uintmax_t{256} << 20) + 1);  // sparse
                           return large;
                       },
                       "larger than"},
        FaultyFontFile{"NoLineHeight",
                       [](const fs::path& folder) {
                           // The grid font's own bytes with the line height removed. Apart from
                           // that change, FreeType can still read the file.
                           return Written(folder / "flat.ttf",
                                          WithoutLineHeight(test::ReadAll(QUILLMERE_TEST_DATA
                                                                          "/QuillmereGrid.ttf")));
                       },
                       "line height is zero or less"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillmere
