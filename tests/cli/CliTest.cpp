#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BrokenFonts.h"
#include "CliFixture.h"
#include "FontCut.h"
#include "ScopedEnvironment.h"
#include "SettingsSection.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace quillmere::test::cli;
using quillmere::test::ReadAll;
using quillmere::test::WithoutLineHeight;
using quillmere::test::WriteAll;

TEST_F(CliTest, DrawsTheTextArgumentSideBySide) {
    const RunResult result = Run(GridArgs({"BC"}));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "  #..  ...\n" + Times(8, "  ...  ...") + "  ...  ..#\n");
    EXPECT_EQ(result.Err, "");
}

TEST_F(CliTest, EachInputLineIsItsOwnBlock) {
    const RunResult result = Run(GridArgs({"--vertical", "--solid", "@"}), "B\r\nC\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "@..\n" + Times(9, "...") + Times(9, "...") + "..@\n");
}

TEST_F(CliTest, InputLinesSideBySideFollowOneAnother) {
    const RunResult result = Run(GridArgs({}), "B\nB");
    const std::string block = "  #..\n" + Times(9, "  ...");
    EXPECT_EQ(result.Out, block + block);
}

TEST_F(CliTest, TrimDropsTheBlankEdges) {
    EXPECT_EQ(Run(GridArgs({"--trim", " D "})).Out, "##\n##\n");
    EXPECT_EQ(Run(GridArgs({"D"})).Out.size(), 10u * 7);  // untrimmed: "  " and 4 pixels a row
}

TEST_F(CliTest, WritesToAFile) {
    const fs::path target = FDir / "out.txt";
    const RunResult result = Run(GridArgs({"-o", target.string(), "D"}));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(ReadAll(target), Times(3, "  ....") + Times(2, "  .##.") + Times(5, "  ...."));
}

TEST_F(CliTest, AnUnwritableOutputFails) {
    for (const std::string& target : {(FDir / "missing" / "out.txt").string(), FDir.string()}) {
        const RunResult result = Run(GridArgs({"-o", target, "D"}));
        EXPECT_NE(result.Status, 0);
        EXPECT_NE(result.Err.find("cannot write to " + target), std::string::npos) << result.Err;
    }
    if (fs::exists("/dev/full")) {
        const RunResult full = Run(GridArgs({"-o", "/dev/full", "D"}));
        EXPECT_NE(full.Status, 0);
        EXPECT_NE(full.Err.find("cannot write"), std::string::npos) << full.Err;
    }
}

// The grid font's pixels at 10 pixels an em (see tests/data/make_grid_font.py): "#" ink.
std::vector<std::string> GridPixels(char character) {
    switch (character) {
        case 'A':
            return std::vector<std::string>(10, "######");
        case 'B': {
            std::vector<std::string> rows(10, "...");
            rows[0] = "#..";
            return rows;
        }
        case 'C': {
            std::vector<std::string> rows(10, "...");
            rows[9] = "..#";
            return rows;
        }
        default: {  // 'D'
            std::vector<std::string> rows(10, "....");
            rows[3] = rows[4] = ".##.";
            return rows;
        }
    }
}

// One row of blocks side by side as the tool writes it, each line led by the indent.
std::string Row(const std::string& characters, const std::string& ink = "#",
                const std::string& blank = ".", size_t indent = 0) {
    std::string text;
    for (size_t j = 0; j < 10; ++j) {
        text += std::string(indent, ' ');
        for (const char character : characters) {
            text += "  ";
            const std::vector<std::string> pixels = GridPixels(character);
            for (const char pixel : pixels[j]) text += pixel == '#' ? ink : blank;
        }
        text += "\n";
    }
    return text;
}

struct LayoutCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    std::string Expected;
};

void PrintTo(const LayoutCase& layoutCase, std::ostream* out) { *out << layoutCase.Name; }

class CliLayoutTest : public CliTest, public ::testing::WithParamInterface<LayoutCase> {};

// An HTML fragment with its start tag shortened to "<pre>": the tag's style is checked where the
// HTML is parsed.
std::string Pre(const std::string& content) { return "<pre>\n" + content + "</pre>\n"; }

TEST_P(CliLayoutTest, WritesTheRowsOfBlocks) {
    const RunResult result = Run(GetParam().Args, GetParam().Input);
    EXPECT_EQ(result.Status, 0) << result.Err;
    std::string out = result.Out;
    if (out.rfind("<pre ", 0) == 0) out.replace(0, out.find('\n'), "<pre>");
    EXPECT_EQ(out, GetParam().Expected);
}

// Blocks side by side take 2 columns for the separator and one a pixel: B and C 5, D 6, A 8.
INSTANTIATE_TEST_SUITE_P(
    Wrap, CliLayoutTest,
    ::testing::Values(
        LayoutCase{"ExactFitIsOneRow", GridArgs({"-w", "16", "BCD"}), "", Row("BCD")},
        LayoutCase{"OneColumnShortWraps", GridArgs({"-w", "15", "BCD"}), "",
                   Row("BC") + "\n" + Row("D")},
        LayoutCase{"AWiderBlockStandsAlone", GridArgs({"-w", "5", "BCD"}), "",
                   Row("B") + "\n" + Row("C") + "\n" + Row("D")},
        LayoutCase{"WidthOne", GridArgs({"--width", "1", "BD"}), "", Row("B") + "\n" + Row("D")},
        LayoutCase{"StackedIgnoresTheWidth", GridArgs({"-v", "-w", "1", "--align", "right", "BC"}),
                   "", "#..\n" + Times(18, "...") + "..#\n"},
        // 顶 and 。 take two columns each: B and C 8, D 10.
        LayoutCase{"WideFillTextsCountTwo",
                   GridArgs({"--solid", "顶", "--blank", "。", "-w", "16", "BCD"}), "",
                   Row("BC", "顶", "。") + "\n" + Row("D", "顶", "。")},
        LayoutCase{"WideFillTextsOneColumnShort",
                   GridArgs({"--solid", "顶", "--blank", "。", "-w", "15", "BC"}), "",
                   Row("B", "顶", "。") + "\n" + Row("C", "顶", "。")},
        // A wide ink and a narrow blank: B's first line is one column wider than the others.
        LayoutCase{"EveryLineMustFit", GridArgs({"--solid", "顶", "-w", "11", "BB"}), "",
                   Row("B", "顶") + "\n" + Row("B", "顶")},
        LayoutCase{"EveryLineFits", GridArgs({"--solid", "顶", "-w", "12", "BB"}), "",
                   Row("BB", "顶")},
        LayoutCase{"InputLinesAreRowsToo", GridArgs({"-w", "15"}), "BCD\nB\n\nC\n",
                   Row("BC") + "\n" + Row("D") + "\n" + Row("B") + "\n" + Row("C")},
        LayoutCase{"TrimEachRow", GridArgs({"-w", "12", "--trim", "DDD"}), "",
                   "##.  .##\n##.  .##\n\n##\n##\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Align, CliLayoutTest,
    ::testing::Values(
        LayoutCase{"Left", GridArgs({"-w", "20", "--align", "left", "BCD"}), "", Row("BCD")},
        LayoutCase{"Right", GridArgs({"-w", "20", "--align", "right", "BCD"}), "",
                   Row("BCD", "#", ".", 4)},
        LayoutCase{"CenterRoundsDown", GridArgs({"-w", "21", "--align", "center", "BCD"}), "",
                   Row("BCD", "#", ".", 2)},
        LayoutCase{"EachRowOnItsOwn", GridArgs({"-w", "10", "--align", "right", "BCD"}), "",
                   Row("BC") + "\n" + Row("D", "#", ".", 4)},
        LayoutCase{"AWiderBlockIsNotMoved", GridArgs({"-w", "3", "--align", "center", "B"}), "",
                   Row("B")},
        LayoutCase{
            "WideFillTexts",
            GridArgs({"--solid", "顶", "--blank", "。", "-w", "12", "--align", "right", "B"}), "",
            Row("B", "顶", "。", 4)},
        LayoutCase{"TrimmedRow", GridArgs({"-w", "12", "--align", "center", "--trim", "DD"}), "",
                   "  ##.  .##\n  ##.  .##\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The ink's colours: one span or escape for a run of one colour, blanks between runs of one
// colour inside it; a gradient from the picture's first column to its last.
INSTANTIATE_TEST_SUITE_P(
    Colour, CliLayoutTest,
    ::testing::Values(
        LayoutCase{"AnsiOneColour", GridArgs({"--format", "ansi", "--color", "red", "--trim", "D"}),
                   "", Times(2, "\x1b[38;2;255;0;0m##\x1b[0m")},
        LayoutCase{"AnsiWithoutColourIsText", GridArgs({"--format", "ansi", "D"}), "", Row("D")},
        LayoutCase{
            "HtmlBlankTextSplitsRuns",
            GridArgs({"--format", "html", "--fragment", "--color", "#00FF7f", "--trim", "DD"}), "",
            Pre(Times(2,
                      "<span style=\"color:#00ff7f\">##</span>.  ."
                      "<span style=\"color:#00ff7f\">##</span>"))},
        LayoutCase{
            "HtmlBlanksJoinRuns",
            GridArgs({"--format", "html", "--fragment", "--color", "Navy", "--blank", " ", "DD"}),
            "",
            Pre(Times(3, std::string(12, ' ')) +
                Times(2, "   <span style=\"color:#000080\">##    ##</span> ") +
                Times(5, std::string(12, ' ')))},
        LayoutCase{
            "HtmlEscapesFillTexts",
            GridArgs({"--format", "html", "--fragment", "--solid", "<&>", "--blank", "\"", "D"}),
            "", Pre(Row("D", "&lt;&amp;&gt;", "\""))},
        LayoutCase{"AnsiGradient",
                   GridArgs({"--format", "ansi", "--gradient", "red,blue", "--trim", "A"}), "",
                   Times(10,
                         "\x1b[38;2;255;0;0m#\x1b[38;2;204;0;51m#\x1b[38;2;153;0;102m#"
                         "\x1b[38;2;102;0;153m#\x1b[38;2;51;0;204m#\x1b[38;2;0;0;255m#\x1b[0m")},
        LayoutCase{"HtmlThreeColourGradient",
                   GridArgs({"--format", "html", "--fragment", "--gradient", "red,lime,blue",
                             "--trim", "A"}),
                   "",
                   Pre(Times(10,
                             "<span style=\"color:#ff0000\">#</span>"
                             "<span style=\"color:#996600\">#</span>"
                             "<span style=\"color:#33cc00\">#</span>"
                             "<span style=\"color:#00cc33\">#</span>"
                             "<span style=\"color:#006699\">#</span>"
                             "<span style=\"color:#0000ff\">#</span>"))}),
    [](const auto& info) { return std::string(info.param.Name); });

struct BadArguments {
    std::vector<std::string> Args;
    std::string Mentions;
};

void PrintTo(const BadArguments& bad, std::ostream* out) {
    for (const std::string& arg : bad.Args) *out << '"' << arg << "\" ";
    *out << "mentioning \"" << bad.Mentions << '"';
}

class CliBadArgumentsTest : public CliTest, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(CliBadArgumentsTest, ExitTwoWithOneLine) {
    const RunResult result = Run(GetParam().Args);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_EQ(result.Err.rfind("quillmere-cli: ", 0), 0u) << result.Err;
    EXPECT_NE(result.Err.find(GetParam().Mentions), std::string::npos) << result.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArgumentsTest,
    ::testing::Values(BadArguments{{"--bogus", "x"}, "--bogus"}, BadArguments{{"-q", "x"}, "-q"},
                      BadArguments{{"--size", "abc", "x"}, "abc"},
                      BadArguments{{"-s", "1.5", "x"}, "1.5"},
                      BadArguments{{"--size", "99999999999", "x"}, "99999999999"},
                      BadArguments{{"--dpi", "0", "x"}, "--dpi"},
                      BadArguments{{"x", "--size"}, "--size"}, BadArguments{{"x", "-o"}, "-o"},
                      BadArguments{{"--font"}, "--font"}));

INSTANTIATE_TEST_SUITE_P(
    LayoutAndFormat, CliBadArgumentsTest,
    ::testing::Values(BadArguments{{"-w", "0", "x"}, "--width"},
                      BadArguments{{"--width", "-4", "x"}, "-4"},
                      BadArguments{{"--width", "wide", "x"}, "wide"},
                      BadArguments{{"--width", "1000001", "x"}, "1000001"},
                      BadArguments{{"--format", "pdf", "x"}, "pdf"},
                      BadArguments{{"--align", "middle", "-w", "9", "x"}, "middle"},
                      BadArguments{{"--align", "right", "x"}, "--align"},
                      BadArguments{{"--fragment", "x"}, "--fragment"},
                      BadArguments{{"--format", "html", "--fragment", "--color", "reddish", "x"},
                                   "reddish"},
                      BadArguments{{"--color", "#12345", "x"}, "#12345"},
                      BadArguments{{"--color", "#12345g", "x"}, "#12345g"},
                      BadArguments{{"--gradient", "red", "x"}, "two colours"},
                      BadArguments{{"--gradient", "red,,blue", "x"}, "red,,blue"},
                      BadArguments{{"--color", "red", "--gradient", "red,blue", "x"}, "--gradient"},
                      BadArguments{{"--font-file", "/no/such/font.ttf", "x"}, "/no/such/font.ttf"},
                      BadArguments{{"--font-file", "/dev/null", "x"}, "/dev/null"},
                      BadArguments{{"--font-file", QUILLMERE_TEST_DATA "/make_grid_font.py", "x"},
                                   "make_grid_font.py"}));

// Options that change nothing in the picture give the bytes of the plain output.
TEST_F(CliTest, NeutralOptionsKeepTheOutputByteForByte) {
    const std::vector<std::vector<std::string>> pictures = {
        {"BCD"}, {"-v", "BCD"}, {"--trim", " D B"}, {"--solid", "顶", "--blank", "", "B 一"}};
    for (const auto& picture : pictures) {
        std::vector<std::string> plain = Grid;
        plain.insert(plain.end(), picture.begin(), picture.end());
        const std::string expected = Run(plain).Out;
        // Colours written to a file stay out, and ansi without colours is plain text.
        for (const std::vector<std::string>& neutral :
             {std::vector<std::string>{"--format", "ansi"},
              {"-w", "1000", "--align", "left", "--color", "red"}}) {
            std::vector<std::string> args = neutral;
            args.insert(args.end(), plain.begin(), plain.end());
            EXPECT_EQ(Run(args).Out, expected) << picture.back() << " " << neutral.front();
        }
    }
    EXPECT_EQ(Run(GridArgs({"--format", "text"}), "B\nC\n\nD").Out,
              Run(GridArgs({}), "B\nC\n\nD").Out);
}

TEST_F(CliTest, TerminalWidthWithoutATerminalComesFromColumns) {
    FEnvironment.Set("COLUMNS", "15");
    const RunResult fromColumns = Run(GridArgs({"-t", "BCD"}));
    FEnvironment.Unset("COLUMNS");
    const RunResult fromNothing = Run(GridArgs({"-w", "5", "-t", "AAAAAAAAAAA"}));
    EXPECT_EQ(fromColumns.Out, Row("BC") + "\n" + Row("D"));
    EXPECT_EQ(fromNothing.Out, Run(GridArgs({"-w", "80", "AAAAAAAAAAA"})).Out)
        << "80 columns where nothing tells the width";
}

TEST_F(CliTest, ColourOnATerminalIsAnsiElsewhereText) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ExecTool(GridArgs({"--color", "red", "--trim", "D"}));
    }
    ASSERT_GT(child, 0);
    std::string shown;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, count);
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The terminal turns each line break into CR LF.
    EXPECT_EQ(shown, Times(2, "\x1b[38;2;255;0;0m##\x1b[0m\r"));
    EXPECT_EQ(Run(GridArgs({"--color", "red", "--trim", "D"})).Out, "##\n##\n");
}

// The picture waits for its widest line as one byte a pixel, and goes out a line at a time.
TEST_F(CliTest, AWrappedColouredPageStaysWithinTheMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory makes the bound meaningless here";
#endif
    std::string text;
    const std::u8string source =
        u8"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成";
    while (text.size() < 300'000) text.append(source.begin(), source.end());
    text.resize(300'000);  // 100,000 characters of three bytes each
    const fs::path target = FDir / "big.html";
    const RunResult result = Run({"-o", target.string(), "-w", "200", "--align", "center",
                                  "--format", "html", "--color", "teal"},
                                 text + "\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    const auto outputBytes = static_cast<long>(fs::file_size(target));
    EXPECT_GT(outputBytes, 100'000L * 18 * 18);
    EXPECT_LE(result.PeakKilobytes * 1024, 2 * outputBytes + (64L << 20))
        << "peak " << result.PeakKilobytes << " KiB for " << outputBytes << " bytes of output";
}

TEST_F(CliTest, DrawsWithAFontFileInPlaceOfTheFace) {
    const RunResult result =
        Run({"--font-file", QUILLMERE_TEST_DATA "/QuillmereGrid.ttf", "--font", "No Such Face",
             "--size", "10", "--dpi", "72", "--blank", ".", "--verbose", "BC"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, Run(GridArgs({"BC"})).Out);
    EXPECT_NE(result.Err.find("QuillmereGrid.ttf"), std::string::npos) << result.Err;
}

TEST_F(CliTest, SettingsFileGivesTheStartingValuesAndOptionsOverrideThem) {
    const fs::path settings = FDir / "Quillmere.ini";
    std::ofstream(settings, std::ios::binary) << quillmere::test::SectionFile(
        "FontNameCbb=Quillmere Grid\r\nFontHeightSe=10\r\n"
        "FontHovz=0\r\nSolidEd=a@b\r\nBlankEd=a-b\r\n");
    const std::string before = ReadAll(settings);
    const RunResult stored = Run({"--dpi", "72", "BC", "--settings", settings.string()});
    EXPECT_EQ(stored.Status, 0) << stored.Err;
    EXPECT_EQ(stored.Out, "@--\n" + Times(18, "---") + "--@\n");
    const RunResult overridden =
        Run({"--solid", "X", "--settings", settings.string(), "--dpi", "72", "B"});
    EXPECT_EQ(overridden.Out, "X--\n" + Times(9, "---"));
    EXPECT_EQ(ReadAll(settings), before) << "the settings file is only read";

    const RunResult missing = Run({"--settings", (FDir / "none.ini").string(), "B"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("none.ini"), std::string::npos);
}

TEST_F(CliTest, AHundredThousandCharactersStayWithinTheMemoryBound) {
    std::string text;
    const std::u8string source =
        u8"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成";
    while (text.size() < 300'000) text.append(source.begin(), source.end());
    text.resize(300'000);  // 100,000 characters of three bytes each
    const fs::path target = FDir / "big.txt";
    const RunResult result = Run({"-o", target.string()}, text + "\n");
    ASSERT_EQ(result.Status, 0) << result.Err;
    const auto outputBytes = static_cast<long>(fs::file_size(target));
    EXPECT_GT(outputBytes, 100'000L * 18 * 18);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory makes the bound meaningless here";
#else
    // At most twice the output plus 64 MiB.
    EXPECT_LE(result.PeakKilobytes * 1024, 2 * outputBytes + (64L << 20))
        << "peak " << result.PeakKilobytes << " KiB for " << outputBytes << " bytes of output";
#endif
}

TEST_F(CliTest, SizesWithoutAPictureGiveNoOutput) {
    for (const char* size : {"0", "-5", "2147483647"}) {
        const RunResult result = Run({"--font", "Quillmere Grid", "--size", size, "AB"});
        EXPECT_EQ(result.Status, 0) << size;
        EXPECT_EQ(result.Out, "") << size;
    }
}

TEST_F(CliTest, ListsFontsAndTellsTheResolvedFile) {
    const RunResult list = Run({"--list-fonts"});
    EXPECT_EQ(list.Status, 0);
    EXPECT_NE(list.Out.find("\nQuillmere Grid\n"), std::string::npos);
    const RunResult verbose = Run(GridArgs({"--verbose", "B"}));
    EXPECT_NE(verbose.Err.find("QuillmereGrid.ttf"), std::string::npos) << verbose.Err;
}

// Fill texts of different widths draw all the same, with one warning line on standard error.
TEST_F(CliTest, FillTextsOfDifferentWidthsWarnOnceAndDrawTheSame) {
    const RunResult even = Run(GridArgs({"--solid", "回", "--blank", "　", "B"}));
    EXPECT_EQ(even.Status, 0);
    EXPECT_EQ(even.Err, "");
    const RunResult uneven = Run(GridArgs({"--solid", "回", "--blank", " ", "B"}));
    EXPECT_EQ(uneven.Status, 0);
    EXPECT_EQ(std::count(uneven.Err.begin(), uneven.Err.end(), '\n'), 1) << uneven.Err;
    EXPECT_EQ(uneven.Err.rfind("quillmere-cli: warning: the fill texts differ in width", 0), 0u);
    std::string expected = even.Out;
    for (size_t at = expected.find("　"); at != std::string::npos; at = expected.find("　", at)) {
        expected.replace(at, std::string("　").size(), " ");
    }
    EXPECT_EQ(uneven.Out, expected);
}

// The Windows face names that stand for installed faces follow the families, marked as aliases.
TEST_F(CliTest, ListsTheWindowsFaceNamesAsAliases) {
    const RunResult list = Run({"--list-fonts"});
    EXPECT_EQ(list.Status, 0);
    EXPECT_NE(list.Out.find("\n宋体\t(alias)\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("\nSimSun\t(alias)\n"), std::string::npos);
    EXPECT_LT(list.Out.find("\nQuillmere Grid\n"), list.Out.find("\t(alias)"));
}

TEST_F(CliTest, HelpAndVersion) {
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* option :
         {"--trim", "--width", "--terminal", "--align", "--format", "--fragment", "--color",
          "--gradient", "--font-file", "--list-fonts", "--settings"}) {
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    }
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("quillmere-cli ", 0), 0u);
}

// The font files a row of the failure table draws with, made in a folder of its own.
// LoadFonts runs the tool once, so that fontconfig has taken the fonts in before the row changes
// them.
struct FontFixture {
    fs::path Folder;
    std::function<void()> LoadFonts;
};

// Makes a row's files; the arguments that name them.
using MakeFixture = std::vector<std::string> (*)(const FontFixture&);

const fs::path GridFontFile = fs::path(QUILLMERE_TEST_DATA) / "QuillmereGrid.ttf";

// fontconfig takes its fonts from the fixture's "fonts" folder alone.
void UseFontsFolder(const fs::path& folder) {
    fs::create_directories(folder / "fonts");
    std::ofstream(folder / "fonts.conf", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" << (folder / "fc-cache").string()
        << "</cachedir>\n<dir>" << (folder / "fonts").string() << "</dir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
}

std::vector<std::string> FontFileIsAFifo(const FontFixture& fixture) {
    const fs::path fifo = fixture.Folder / "pipe.ttf";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    return {"--font-file", fifo.string()};
}

std::vector<std::string> FontFileWithoutLineHeight(const FontFixture& fixture) {
    const fs::path flat = fixture.Folder / "NoLineHeight.ttf";
    WriteAll(flat, WithoutLineHeight(ReadAll(GridFontFile)));
    return {"--font-file", flat.string()};
}

// The grid font's family is a font whose line height is zero.
std::vector<std::string> FaceWithoutLineHeight(const FontFixture& fixture) {
    UseFontsFolder(fixture.Folder);
    WriteAll(fixture.Folder / "fonts" / "NoLineHeight.ttf",
             WithoutLineHeight(ReadAll(GridFontFile)));
    return {};
}

// fontconfig found the grid font through a link in its folder, and still names it after the
// linked file was replaced: the folder itself did not change.
std::vector<std::string> LinkedFaceReplaced(const FontFixture& fixture,
                                            const std::function<void(const fs::path&)>& replace) {
    UseFontsFolder(fixture.Folder);
    const fs::path linked = fixture.Folder / "grid.ttf";
    fs::copy_file(GridFontFile, linked);
    fs::create_symlink(linked, fixture.Folder / "fonts" / "Linked.ttf");
    fixture.LoadFonts();
    fs::remove(linked);
    replace(linked);
    return {};
}

std::vector<std::string> LinkedFaceBecameText(const FontFixture& fixture) {
    return LinkedFaceReplaced(fixture, [](const fs::path& file) { WriteAll(file, "no font\n"); });
}

std::vector<std::string> LinkedFaceBecameAFifo(const FontFixture& fixture) {
    return LinkedFaceReplaced(
        fixture, [](const fs::path& file) { EXPECT_EQ(mkfifo(file.c_str(), 0600), 0); });
}

// A settings file far larger than any the program writes, its bytes never written (sparse).
std::vector<std::string> HugeSettingsFile(const FontFixture& fixture) {
    const fs::path settings = fixture.Folder / "Quillmere.ini";
    WriteAll(settings, quillmere::test::SectionFile("FontHeightSe=10\r\n"));
    fs::resize_file(settings, 100u << 20);
    return {"--settings", settings.string()};
}

std::vector<std::string> SettingsFileIsAFolder(const FontFixture& fixture) {
    fs::create_directory(fixture.Folder / "Quillmere.ini");
    return {"--settings", (fixture.Folder / "Quillmere.ini").string()};
}

// Every failure leaves the file named with -o exactly as it was, and nothing beside it.
struct Failure {
    const char* Name;
    std::vector<std::string> Args;  // -o and the target come first
    std::string Input;
    int Status;
    std::string Mentions;
    bool InputIsAFolder = false;
    rlim_t AddressSpace = 0;
    MakeFixture Fixture = nullptr;    // its arguments come last
    const char* InputFile = nullptr;  // read in place of Input when given
};

class CliFailureTest : public CliTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(CliFailureTest, KeepsTheOldOutputFileByteForByte) {
    const Failure& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.AddressSpace != 0) GTEST_SKIP() << "the address sanitizer needs more address space";
#endif
    const fs::path target = FDir / "keep.txt";
    const std::string old = "old picture\r\n\xE9\xA1\xB6\x00\xFF end"s;
    std::ofstream(target, std::ios::binary) << old;
    fs::create_directory(FDir / "folder");
    std::vector<std::string> args = {"-o", target.string()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const quillmere::test::TempFolder fixture;
    if (c.Fixture != nullptr) {
        const std::vector<std::string> named =
            c.Fixture({fixture.Path(), [this] { Run({"--list-fonts"}); }});
        args.insert(args.end(), named.begin(), named.end());
    }
    const RunResult result =
        RunWith(args, {.Input = c.Input,
                       .InputPath = c.InputIsAFolder         ? FDir / "folder"
                                    : c.InputFile != nullptr ? fs::path(c.InputFile)
                                                             : fs::path(),
                       .AddressSpace = c.AddressSpace});
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_EQ(result.Err.rfind("quillmere-cli: ", 0), 0u) << result.Err;
    EXPECT_NE(result.Err.find(c.Mentions), std::string::npos) << result.Err;
    // Whatever the arguments held shows escaped: no control character drives the terminal.
    EXPECT_TRUE(std::none_of(result.Err.begin(), result.Err.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
    })) << result.Err;
    EXPECT_TRUE(ReadAll(target) == old);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"folder", "keep.txt"}));
}

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.Name; }

// "D" at the grid size is 10 lines of 7 bytes: 70 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        Failure{"OverTheBound", GridArgs({"--max-output", "69", "D"}), "", 1, "70 bytes"},
        Failure{"OverTheBoundNamesIt", GridArgs({"--max-output", "69", "D"}), "", 1, "69 bytes"},
        Failure{"OverTheBoundOnALaterLine", GridArgs({"--max-output", "100"}), "D\nD\n", 1,
                "140 bytes"},
        Failure{"TheIssuesHugeFill",
                {"-s", "1000", "--solid", std::string(100'000, '#'), "A"},
                "",
                1,
                "--max-output"},
        Failure{"OverTheBoundOverManyAlignedLines",
                GridArgs({"--max-output", "3000000", "-w", "100000", "--align", "center"}),
                Times(50, "A"), 1, "3000000 bytes"},
        Failure{
            "OverTheBoundWithTheColoursMarkup",
            GridArgs({"--max-output", "200", "--format", "html", "--gradient", "red,blue", "A"}),
            "", 1, "--max-output"},
        // A line is refused as soon as it has more characters than any line whose picture fits:
        // stacked, each character of the grid font puts a line break after each of its 10 rows.
        Failure{"AStackedLineTooLongForTheBound", GridArgs({"-v", "--max-output", "1000000"}),
                std::string(500'000, 'B') + "\n", 1, "runs past 100000 characters"},
        Failure{"AnEndlessLine", GridArgs({"--max-output", "100000000"}), "", 1,
                "runs past 5000000 characters", false, 256u << 20, nullptr, "/dev/zero"},
        // Trimmed, a picture is measured as it would be untrimmed.
        Failure{"AnEndlessLineTrimmed", GridArgs({"--trim", "--max-output", "10000000"}), "", 1,
                "runs past 500000 characters", false, 256u << 20, nullptr, "/dev/zero"},
        // At a size that draws no block, a line may have as many characters as the bound bytes.
        Failure{"AnEndlessLineWithoutAPicture", GridArgs({"-s", "0", "--max-output", "10000000"}),
                "", 1, "runs past 10000000 characters", false, 256u << 20, nullptr, "/dev/zero"},
        Failure{"OutOfMemory", GridArgs({"--size", "0"}), std::string(60'000'000, 'B'), 1,
                "out of memory", false, 256u << 20},
        Failure{"UnreadableInput", GridArgs({}), "", 1, "cannot read standard input", true},
        Failure{"ControlCharacterInAFill", GridArgs({"--solid", "\x1b]52;c;eA==\x07", "D"}), "", 2,
                "U+001B"},
        Failure{"LineBreakInAFill", GridArgs({"--blank", "a\nb", "D"}), "", 2, "U+000A"},
        Failure{"C1ControlInAFill", GridArgs({"--blank", "\xC2\x9B", "D"}), "", 2, "U+009B"},
        Failure{"ALoneCsiByteInAFill", GridArgs({"--blank", "\x9B", "D"}), "", 2,
                "not valid UTF-8"},
        Failure{"ACutCharacterInAFill", GridArgs({"--solid", "#\xE9\xA1", "D"}), "", 2,
                "not valid UTF-8"},
        Failure{"ATabFillWithAWidth", GridArgs({"-w", "40", "--solid", "\t", "D"}), "", 2,
                "holds a tab"},
        Failure{"ATabFillWithTheTerminalsWidth", GridArgs({"-t", "--blank", "a\tb", "D"}), "", 2,
                "holds a tab"},
        Failure{"UnknownOption", GridArgs({"--bogus", "D"}), "", 2, "--bogus"},
        Failure{"AnEmptyFontFile", GridArgs({"--font-file", "", "D"}), "", 2, "--font-file"},
        Failure{"ASettingsFileTooLarge", GridArgs({"D"}), "", 2,
                "Quillmere.ini': larger than 67108864 bytes", false, 0, HugeSettingsFile},
        Failure{"ASettingsFileThatIsAFolder", GridArgs({"D"}), "", 2,
                "Quillmere.ini': not a regular file", false, 0, SettingsFileIsAFolder},
        Failure{"ASettingsFileThatCannotBeRead", GridArgs({"--settings", "/proc/self/mem", "D"}),
                "", 2, "cannot read the settings file '/proc/self/mem'"},
        // Control characters and bytes that are no UTF-8 from the arguments show escaped, so
        // that no message forges a second line or drives the terminal.
        Failure{"AnOptionThatIsNoUtf8", GridArgs({"--x\x9b\xff", "D"}), "", 2, "'--x\\x9B\\xFF'"},
        Failure{"AFontFileThatIsAFifo", GridArgs({"D"}), "", 2, "pipe.ttf': not a regular file",
                false, 0, FontFileIsAFifo},
        Failure{"AFontFileWithoutLineHeight", GridArgs({"D"}), "", 2,
                "NoLineHeight.ttf': its line height is zero or less", false, 0,
                FontFileWithoutLineHeight},
        Failure{"AFaceWithoutLineHeight", GridArgs({"D"}), "", 1,
                "NoLineHeight.ttf': its line height is zero or less", false, 0,
                FaceWithoutLineHeight},
        Failure{"AFaceThatBecameText", GridArgs({"D"}), "", 1,
                "Linked.ttf': FreeType cannot read it as a font", false, 0, LinkedFaceBecameText},
        Failure{"AFaceThatBecameAFifo", GridArgs({"D"}), "", 1, "Linked.ttf': not a regular file",
                false, 0, LinkedFaceBecameAFifo}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliTest, AFillTextFromTheSettingsFileIsCheckedToo) {
    const fs::path settings = FDir / "Quillmere.ini";
    std::ofstream(settings, std::ios::binary)
        << quillmere::test::SectionFile("SolidEd=a\x1b[2Jb\r\n");
    const RunResult result = Run({"--settings", settings.string(), "D"});
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("U+001B"), std::string::npos) << result.Err;
    EXPECT_EQ(Run(GridArgs({"--solid", "\t", "D"})).Status, 0) << "tab is allowed";
}

TEST_F(CliTest, TheBoundIsTheSizeOfTheOutput) {
    const RunResult exact = Run(GridArgs({"--max-output", "70", "D"}));
    EXPECT_EQ(exact.Status, 0) << exact.Err;
    EXPECT_EQ(exact.Out.size(), 70u);
    EXPECT_EQ(Run(GridArgs({"--max-output", "-1", "D"})).Status, 2);
}

// The bound is every byte that goes out, whatever makes it: a picture exactly as large passes,
// and one byte less is refused with one line.
TEST_F(CliTest, TheBoundCountsEveryByteWritten) {
    struct Case {
        std::vector<std::string> Args;
        std::string Input;
    };
    const std::vector<Case> cases = {
        {GridArgs({"D"}), ""},
        {GridArgs({"-w", "5", "BC"}), ""},
        {GridArgs({"-w", "40", "--align", "right", "BCD"}), ""},
        {GridArgs({"-w", "12", "--align", "center"}), "B\nD\n\nC\n"},
        {GridArgs({"--format", "html", "--gradient", "red,blue", "AD"}), ""},
        {GridArgs({"--format", "ansi", "--color", "red", "-w", "20", "--align", "right", "BD"}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const RunResult free = Run(c.Args, c.Input);
        ASSERT_EQ(free.Status, 0) << free.Err;
        const std::string size = std::to_string(free.Out.size());
        std::vector<std::string> args = c.Args;
        args.insert(args.begin(), {"--max-output", size});
        const RunResult exact = Run(args, c.Input);
        EXPECT_EQ(exact.Status, 0) << exact.Err;
        EXPECT_EQ(exact.Out, free.Out);
        args[1] = std::to_string(free.Out.size() - 1);
        const RunResult over = Run(args, c.Input);
        EXPECT_EQ(over.Status, 1);
        EXPECT_EQ(std::count(over.Err.begin(), over.Err.end(), '\n'), 1) << over.Err;
        EXPECT_NE(over.Err.find("--max-output"), std::string::npos) << over.Err;
        EXPECT_LE(over.Out.size(), free.Out.size() - 1);
    }
}

TEST_F(CliTest, ReadsAndReplacesTheSameFile) {
    const fs::path file = FDir / "same.txt";
    std::ofstream(file, std::ios::binary) << "B\nD\n";
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const RunResult result = RunWith(GridArgs({"--vertical", "-o", file.string()}),
                                     {.Input = {}, .InputPath = file, .AddressSpace = 0});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadAll(file), Run(GridArgs({"--vertical", "BD"})).Out);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(CliTest, HelpAndVersionReportAFullDevice) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* option : {"--help", "--version"}) {
        const pid_t child = fork();
        if (child == 0) {
            const int full = open("/dev/full", O_WRONLY);
            const int errFd = open((FDir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(full, 1), dup2(errFd, 2);
            execl(QUILLMERE_CLI, QUILLMERE_CLI, option, nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_NE(ReadAll(FDir / "stderr").find("cannot write to standard output"),
                  std::string::npos)
            << option;
    }
}

// The reader of a pipe takes one line and goes: the tool stops at once and says nothing,
// whether SIGPIPE ends it or, with SIGPIPE ignored, it sees EPIPE.
TEST_F(CliTest, AReaderThatGoesAwayEndsTheToolQuietly) {
    const fs::path in = FDir / "stdin";
    std::ofstream(in, std::ios::binary) << Times(2000, std::string(2000, 'A'));
    for (bool ignorePipeSignal : {false, true}) {
        SCOPED_TRACE(ignorePipeSignal ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            const int inFd = open(in.c_str(), O_RDONLY);
            const int errFd = open((FDir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(inFd, 0), dup2(pipeFds[1], 1), dup2(errFd, 2);
            signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
            ExecTool(Grid);
        }
        close(pipeFds[1]);
        std::string first;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') first += c;
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(first.size(), 2000u * 8);
        if (ignorePipeSignal) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGPIPE);
        }
        EXPECT_EQ(ReadAll(FDir / "stderr"), "");
    }
}

// Lines that come one at a time, as typed, are each drawn before the tool waits for the next;
// the reader never waits on a line the tool has read.
TEST_F(CliTest, ALineThatComesAloneIsDrawnBeforeTheNextIsRead) {
    const std::string a = Run(GridArgs({"A"})).Out;
    const std::string d = Run(GridArgs({"D"})).Out;
    ASSERT_FALSE(a.empty());
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0), dup2(out[1], 1);
        close(in[1]), close(out[0]);
        ExecTool(Grid);
    }
    close(in[0]), close(out[1]);
    const auto readUpTo = [&out](std::size_t size) { return ReadUpTo(out[0], size); };
    ASSERT_EQ(write(in[1], "A\n", 2), 2);
    EXPECT_EQ(readUpTo(a.size()), a);
    ASSERT_EQ(write(in[1], "D\nA\n", 4), 4);
    EXPECT_EQ(readUpTo(d.size() + a.size()), d + a);
    close(in[1]);
    EXPECT_EQ(readUpTo(1), "");
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Polls `condition` until it holds or ten seconds have passed; whether it held.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int poll = 0; poll < 10000; ++poll) {
        if (condition()) return true;
        usleep(1000);
    }
    return condition();
}

// A quit signal ends the tool where it is, waiting for a line or busy writing a large picture,
// and takes the new file of -o with it: the old file stays as it was, and nothing is left beside
// it. The signal ends the tool as it would any other program.
TEST_F(CliTest, AQuitSignalLeavesTheOldOutputFileAndNothingBeside) {
    const fs::path target = FDir / "keep.txt";
    const std::string old = "old picture\n";
    const std::string picture = Run(GridArgs({"A"})).Out;
    // The size of the tool's new file beside the target; -1 while there is none.
    const auto newFileSize = [this]() -> long {
        for (const auto& entry : fs::directory_iterator(FDir)) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            const auto size = fs::file_size(entry.path(), error);
            if (name.rfind(".keep.txt.tmp", 0) == 0 && !error) return static_cast<long>(size);
        }
        return -1;
    };
    // A tool that ended too early fails the test rather than ending it.
    const auto oldPipeAction = std::signal(SIGPIPE, SIG_IGN);
    for (const int quit : {SIGINT, SIGHUP, SIGTERM}) {
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(quit)) + (busy ? ", writing" : ", waiting"));
            WriteAll(target, old);
            int in[2];
            ASSERT_EQ(pipe(in), 0);
            const pid_t child = fork();
            if (child == 0) {
                const int errFd =
                    open((FDir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(in[0], 0), dup2(errFd, 2);
                close(in[1]);
                for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) {
                    std::signal(signal, SIG_DFL);
                }
                ExecTool(GridArgs({"-o", target.string()}));
            }
            close(in[0]);
            // A failed step leaves no tool behind.
            bool reaped = false;
            const std::unique_ptr<void, std::function<void(void*)>> cleanup(
                &reaped, [child, &reaped, &in](void*) {
                    close(in[1]);
                    if (reaped) return;
                    kill(child, SIGKILL);
                    waitpid(child, nullptr, 0);
                });
            // A line alone is written out before the tool waits for the next.
            ASSERT_EQ(write(in[1], "A\n", 2), 2);
            ASSERT_TRUE(WaitUntil([&] { return newFileSize() == long(picture.size()); }));
            if (busy) {
                const std::string lines = Times(10'000, "A");
                while (newFileSize() < (8L << 20)) {
                    ASSERT_EQ(write(in[1], lines.data(), lines.size()), ssize_t(lines.size()));
                }
            }
            ASSERT_EQ(kill(child, quit), 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            reaped = true;
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), quit);
            EXPECT_EQ(ReadAll(target), old);
            EXPECT_EQ(FolderNames(), (std::vector<std::string>{"keep.txt"}));
            EXPECT_EQ(ReadAll(FDir / "stderr"), "");
        }
    }
    std::signal(SIGPIPE, oldPipeAction);
}

// What --verbose tells of the face and the font file shows their names escaped, one line each.
TEST_F(CliTest, VerboseLinesShowNamesEscaped) {
    const fs::path oddFile = FDir / "a\nquillmere-cli: \x1b[2Jb.ttf";
    fs::copy_file(GridFontFile, oddFile);
    struct Case {
        std::vector<std::string> Args;
        std::string Line;  // the line begins so
    };
    const std::vector<Case> cases = {
        {{"--verbose", "-f", "Grid\x1b]0;x\x07", "x"},
         "quillmere-cli: face 'Grid\\u{1B}]0;x\\u{7}' resolved to "},
        {{"--verbose", "--font-file", oddFile.string(), "x"},
         "quillmere-cli: drawing with the font file " + (FDir / "a").string() +
             "\\u{A}quillmere-cli: \\u{1B}[2Jb.ttf\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
        EXPECT_EQ(result.Err.rfind(c.Line, 0), 0u) << result.Err;
    }
}

// Under a locale whose character set is GB18030 the arguments and standard input come in it:
// they draw what they say, as UTF-8 does under a UTF-8 locale. Bytes that are no GB18030 text
// are refused with one line, never drawn as boxes.
TEST_F(CliTest, AGb18030LocaleGivesTextInItsCharacterSet) {
    const std::string nihao = "\xC4\xE3\xBA\xC3";  // 你好
    const std::string hao = "\xBA\xC3";            // 好
    // One byte ahead, so that reads end inside characters too.
    std::string manyGb = "B", manyUtf8 = "B";
    for (int i = 0; i < 100'000; ++i) manyGb += hao, manyUtf8 += "好";
    const std::vector<std::string> small = {"-s", "1", "--dpi", "72"};
    const RunResult utf8Text = Run(GridArgs({"--solid", "好", "B你好"}));
    const RunResult utf8Lines = Run(small, manyUtf8 + "\n你好\n");
    const RunResult boxes = Run(GridArgs({"--solid", "好", "B\uFFFD\uFFFD\uFFFD"}));
    ASSERT_EQ(utf8Text.Status, 0) << utf8Text.Err;
    ASSERT_NE(utf8Text.Out, boxes.Out);

    quillmere::test::ScopedEnvironment environment;
    environment.Set("LC_ALL", "zh_CN.GB18030");
    const RunResult text = Run(GridArgs({"--solid", hao, "B" + nihao}));
    EXPECT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out, utf8Text.Out);
    const RunResult lines = Run(small, manyGb + "\n" + nihao + "\n");
    EXPECT_EQ(lines.Status, 0) << lines.Err;
    EXPECT_TRUE(lines.Out == utf8Lines.Out);

    struct Refused {
        std::vector<std::string> Args;
        std::string Input;
        int Status;
    };
    const std::vector<Refused> refused = {
        {GridArgs({"B\x81"}), "", 2},
        {GridArgs({"--solid", "\xFF", "B"}), "", 2},
        {GridArgs({}), "B\x81\nB\n", 1},
        {GridArgs({}), "B" + nihao + "\x81", 1},  // a character cut off at the end
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.Args.back() + "|" + c.Input);
        const RunResult result = Run(c.Args, c.Input);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
        EXPECT_NE(result.Err.find("no GB18030 text"), std::string::npos) << result.Err;
    }
}

// A face that fontconfig found, cut short while the tool draws from it (a new version copied over
// it in place), never ends the tool with a signal (ToolLimitsTest.cpp cuts a font file). What the
// tool read of the file before the cut (all of a small file) it draws on from; a glyph it has
// still to read ends it with one line that names the file.
TEST_F(CliTest, AFaceCutShortWhileInUseNeverEndsTheToolWithASignal) {
    struct Case {
        const char* Name;
        fs::path Font;
        const char* Family;  // fontconfig's name for it
        std::string Second;  // the line drawn after the cut
        bool DrawnOn;        // all of the file was read before the cut
    };
    const std::vector<Case> cases = {
        {"a small face", GridFontFile, "Quillmere Grid", "BCD", true},
        {"a face", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
         "\u0416\u20AC\u03A9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const quillmere::test::TempFolder folder;
        UseFontsFolder(folder.Path());
        const fs::path font = folder.Path() / "fonts" / "Cut.ttf";
        const std::vector<std::string> args = {"--size",  "10", "--dpi",  "72",
                                               "--blank", ".",  "--font", c.Family};
        fs::copy_file(c.Font, font);
        const quillmere::test::FontCutRun run =
            quillmere::test::RunCuttingTheFont(QUILLMERE_CLI, args, font, c.Second, folder.Path());
        ASSERT_FALSE(run.First.empty());
        EXPECT_TRUE(run.FirstInTime);
        ASSERT_FALSE(run.Cut) << run.Cut.message();
        EXPECT_EQ(run.Status, c.DrawnOn ? 0 : 1);
        EXPECT_EQ(run.Out, c.DrawnOn ? run.First + run.Second : run.First);
        EXPECT_EQ(run.Err, c.DrawnOn ? ""
                                     : "quillmere-cli: cannot draw with the font file '" +
                                           font.string() + "': it was cut short while in use\n");
    }
}

TEST_F(CliTest, DevicesAreWrittenStraight) {
    const RunResult result = Run(GridArgs({"-o", "/dev/null", "D"}));
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(CliTest, ASettingsFileOfEmptyLinesStaysWithinItsMemoryBound) {
    const fs::path settings = FDir / "Quillmere.ini";
    const size_t size = 50'000'000;
    std::ofstream(settings, std::ios::binary) << std::string(size, '\n');
    const RunResult result = Run(GridArgs({"--settings", settings.string(), "D"}));
    EXPECT_EQ(result.Status, 0) << result.Err;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory makes the bound meaningless here";
#else
    // At most twice the file plus 16 MiB.
    EXPECT_LE(result.PeakKilobytes * 1024, 2 * static_cast<long>(size) + (16L << 20))
        << "peak " << result.PeakKilobytes << " KiB";
#endif
}

}  // namespace
