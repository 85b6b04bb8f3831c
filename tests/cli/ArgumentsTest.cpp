// quillmere-cli's command line read in-process, case after case in one process.

#include "Arguments.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
                "not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quillmere::cli
