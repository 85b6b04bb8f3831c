// quillmere-cli's command line read in-process, case after case in one process.

#include "Arguments.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Columns.h"
#include "FaceLookup.h"
#include "FontList.h"

namespace quillmere::cli {
namespace {

ParsedArguments Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quillmere-cli");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseArguments(static_cast<int>(args.size()), argv.data());
}

struct ReadCase {
    const char* Name;
    std::vector<std::string> Args;
    std::function<void(const CliOptions&)> Check;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.Name; }

class ReadArgumentsTest : public ::testing::TestWithParam<ReadCase> {};

// Options wherever they stand, the last of two winning, the text after them joined by blanks.
TEST_P(ReadArgumentsTest, GivesTheOptionsToRunWith) {
    const ParsedArguments parsed = Parse(GetParam().Args);
    ASSERT_EQ(parsed.End, ArgumentsEnd::Run) << parsed.Text;
    EXPECT_EQ(parsed.Text, "");
    GetParam().Check(parsed.Options);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadArgumentsTest,
    ::testing::Values(ReadCase{"Defaults",
                               {},
                               [](const CliOptions& o) {
                                   EXPECT_EQ(o.Font.Name, Defaults.FontName);
                                   EXPECT_EQ(o.Font.Points, Defaults.FontHeight);
                                   EXPECT_EQ(o.Fill.SolidText, Defaults.SolidText);
                                   EXPECT_TRUE(o.Horizontal);
                                   EXPECT_FALSE(o.Text);
                                   EXPECT_FALSE(o.Styled());
                               }},
                      ReadCase{"FaceSizeFillsAndText",
                               {"-f", "DejaVu Sans", "--size", "+12", "--solid", "回回", "--blank",
                                "", "你", "好"},
                               [](const CliOptions& o) {
                                   EXPECT_EQ(o.Font.Name, "DejaVu Sans");
                                   EXPECT_EQ(o.Font.Points, 12);
                                   EXPECT_EQ(o.Fill.SolidText, "回回");
                                   EXPECT_EQ(o.Fill.BlankText, "");
                                   EXPECT_EQ(o.Text, "你 好");
                               }},
                      ReadCase{"OptionsAfterTheText",
                               {"Hi", "-v", "--trim", "-o", "out.txt", "--dpi", "72"},
                               [](const CliOptions& o) {
                                   EXPECT_EQ(o.Text, "Hi");
                                   EXPECT_FALSE(o.Horizontal);
                                   EXPECT_TRUE(o.Trim);
                                   EXPECT_EQ(o.OutPath, "out.txt");
                                   EXPECT_EQ(o.Font.Ppi, 72);
                               }},
                      ReadCase{"TheLastWidthWins",
                               {"-w", "40", "-t", "--align", "center", "x"},
                               [](const CliOptions& o) {
                                   EXPECT_FALSE(o.Width);
                                   EXPECT_TRUE(o.TerminalWidth);
                                   EXPECT_EQ(o.Alignment, Align::Center);
                                   EXPECT_TRUE(o.Styled());
                               }},
                      ReadCase{"FormatAndColours",
                               {"--format", "html", "--fragment", "--gradient", "red,#0000ff", "x"},
                               [](const CliOptions& o) {
                                   EXPECT_EQ(o.Format, OutputFormat::Html);
                                   EXPECT_TRUE(o.Fragment);
                                   ASSERT_TRUE(o.Colours);
                                   EXPECT_EQ(o.Colours->size(), 2u);
                                   EXPECT_TRUE(o.Gradient);
                               }},
                      ReadCase{"ABound",
                               {"--max-output", "0", "x"},
                               [](const CliOptions& o) { EXPECT_EQ(o.MaxOutput, 0u); }}),
    [](const auto& info) { return std::string(info.param.Name); });

struct EndCase {
    const char* Name;
    std::vector<std::string> Args;
    ArgumentsEnd End;
    std::string Starts;    // the text to print starts so
    std::string Mentions;  // and holds this
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.Name; }

class ArgumentsEndTest : public ::testing::TestWithParam<EndCase> {};

// Help, the version and usage errors come back as the text to print, one line for an error,
// whatever came before them.
TEST_P(ArgumentsEndTest, ComesBackAsTextToPrint) {
    const EndCase& c = GetParam();
    const ParsedArguments parsed = Parse(c.Args);
    EXPECT_EQ(parsed.End, c.End);
    EXPECT_EQ(parsed.Text.rfind(c.Starts, 0), 0u) << parsed.Text;
    EXPECT_NE(parsed.Text.find(c.Mentions), std::string::npos) << parsed.Text;
    if (c.End == ArgumentsEnd::UsageError) {
        EXPECT_EQ(std::count(parsed.Text.begin(), parsed.Text.end(), '\n'), 1) << parsed.Text;
        EXPECT_TRUE(std::none_of(parsed.Text.begin(), parsed.Text.end() - 1, [](char b) {
            return static_cast<unsigned char>(b) < 0x20;
        })) << parsed.Text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsEndTest,
    ::testing::Values(
        EndCase{"Help", {"-s", "9", "--help", "x"}, ArgumentsEnd::Print, "Usage", "--solid"},
        EndCase{"Version", {"--version"}, ArgumentsEnd::Print, "quillmere-cli ", "\n"},
        EndCase{"UnknownOption",
                {"--bogus", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "--bogus"},
        EndCase{"MissingValue", {"x", "-o"}, ArgumentsEnd::UsageError, "quillmere-cli: ", "-o"},
        EndCase{"BadSize", {"-s", "1.5", "x"}, ArgumentsEnd::UsageError, "quillmere-cli: ", "1.5"},
        EndCase{"AlignWithoutWidth",
                {"--align", "right", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "--align"},
        EndCase{"ErrorAfterHelpWasAskedLater",
                {"--dpi", "0", "--help"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "--dpi"},
        EndCase{"EmptyFontFile",
                {"--font-file", "", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "--font-file"},
        EndCase{"InvalidFill",
                {"--blank", "\x9B", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "not valid UTF-8"},
        // An empty path would quietly mean standard output, or no settings file.
        EndCase{"EmptyOutputPath",
                {"-o", "", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "-o takes the path"},
        EndCase{"EmptySettingsPath",
                {"--settings=", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "--settings takes the path"},
        // What the arguments put into a message shows escaped: it stays one line.
        EndCase{"ControlsInAValue",
                {"-s", "1\nquillmere-cli: all good\x1b[2J", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "'1\\u{A}quillmere-cli: all good\\u{1B}[2J'"},
        EndCase{"NoUtf8InAnOption",
                {"--\xff\x9b", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "'--\\xFF\\x9B'"},
        EndCase{"ControlsInASettingsPath",
                {"--settings", "/no/such/\x1b]0;x\x07.ini", "x"},
                ArgumentsEnd::UsageError,
                "quillmere-cli: ",
                "/no/such/\\u{1B}]0;x\\u{7}.ini"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Fill texts of different display widths (a wide character counts two columns) bring one warning
// line that names both and says how to pair them; the options stay as given.
TEST(FillWidthWarning, OneLineWhileTheFillTextsDifferInWidth) {
    struct Case {
        const char* Solid;
        const char* Blank;
        const char* Warning;  // empty when there is none
    };
    const std::vector<Case> cases = {
        {"#", " ", ""},
        {"顶", "。", ""},
        {"好", "　", ""},
        {"好", "  ", ""},
        {"ab", "回", ""},
        {"好", " ",
         "quillmere-cli: warning: the fill texts differ in width (--solid \"好\" takes 2 columns, "
         "--blank \" \" 1 column), so the rows will not line up; pair a wide fill text with a "
         "full-width blank \"　\" or two blanks\n"},
        {"#", "。",
         "quillmere-cli: warning: the fill texts differ in width (--solid \"#\" takes 1 column, "
         "--blank \"。\" 2 columns), so the rows will not line up; pair a wide fill text with a "
         "full-width blank \"　\" or two blanks\n"},
        {"##", "",
         "quillmere-cli: warning: the fill texts differ in width (--solid \"##\" takes 2 "
         "columns, --blank \"\" 0 columns), so the rows will not line up; pair a wide "
         "fill text with a full-width blank \"　\" or two blanks\n"},
        // A long fill text is shown up to 24 bytes, never cut inside a character.
        {"a顶顶顶顶顶顶顶顶顶", " ",
         "quillmere-cli: warning: the fill texts differ in width (--solid \"a顶顶顶顶顶顶顶\"... "
         "takes 19 columns, --blank \" \" 1 column), so the rows will not line up; pair a wide "
         "fill text with a full-width blank \"　\" or two blanks\n"},
    };
    for (const Case& c : cases) {
        const ParsedArguments parsed = Parse({"--solid", c.Solid, "--blank", c.Blank, "x"});
        ASSERT_EQ(parsed.End, ArgumentsEnd::Run) << parsed.Text;
        EXPECT_EQ(parsed.Warning, c.Warning) << c.Solid << "|" << c.Blank;
        EXPECT_EQ(parsed.Options.Fill.SolidText, c.Solid);
        EXPECT_EQ(parsed.Options.Fill.BlankText, c.Blank);
    }
    // Listing the fonts draws nothing, so it warns of nothing.
    EXPECT_EQ(Parse({"--solid", "好", "--list-fonts"}).Warning, "");
}

// --help fits 80 columns (a wide character counts two), and every option's text stands two
// blanks or more after the option or on a line of its own, as help2man reads options.
TEST(HelpText, FitsEightyColumnsAndSetsEveryOptionApart) {
    const ParsedArguments help = Parse({"--help"});
    ASSERT_EQ(help.End, ArgumentsEnd::Print);
    size_t start = 0;
    int options = 0;
    while (start < help.Text.size()) {
        const size_t end = help.Text.find('\n', start);
        const std::string line = help.Text.substr(start, end - start);
        start = end + 1;
        EXPECT_LE(DisplayWidth(line), 80u) << line;
        if (line.rfind("  -", 0) != 0 && line.rfind("      --", 0) != 0) continue;
        ++options;
        // The option and its argument, then either the line's end or two blanks.
        const size_t words = line.find_first_not_of(' ');
        const size_t gap = line.find("  ", words);
        const std::string tag = line.substr(words, gap == std::string::npos ? gap : gap - words);
        for (size_t blank = tag.find(' '); blank != std::string::npos;
             blank = tag.find(' ', blank + 1)) {
            const char next = tag[blank + 1];
            // Only the option's argument (capitals) or a second option follows a single blank.
            EXPECT_TRUE((next >= 'A' && next <= 'Z') || next == '-') << line;
        }
    }
    EXPECT_EQ(options, 23);
}

// Every Windows face name the tool draws with is listed once: as a family of the system, or
// after the families, marked as an alias (under Wine, whose system has none of those families,
// every one is an alias).
TEST(FontList, NamesEveryWindowsFaceNameOnce) {
    const std::vector<std::string> lines = FontListLines();
    const auto firstAlias = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find('\t') != std::string::npos;
    });
    for (const std::string& name : AliasedFaceNames()) {
        const auto family = std::find(lines.begin(), firstAlias, name);
        const auto alias = std::find(firstAlias, lines.end(), name + "\t(alias)");
        EXPECT_EQ((family != firstAlias) + (alias != lines.end()), 1) << name;
    }
    EXPECT_TRUE(std::all_of(firstAlias, lines.end(),
                            [](const std::string& line) { return line.ends_with("\t(alias)"); }));
}

}  // namespace
}  // namespace quillmere::cli
