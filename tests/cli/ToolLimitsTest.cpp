// The tool at the limits of what it is given, run as a real process the same way on every
// system: the bound on its output, a line that never ends, a font file cut while in use, and
// arguments that would forge or garble its messages.

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ChildProcess.h"
#include "FontCut.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using quillmere::test::ChildProcess;
using quillmere::test::ChildResult;
using quillmere::test::ReadAll;
using quillmere::test::RunChild;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

const fs::path Tool = QUILLMERE_CLI;
const fs::path GridFont = fs::path(QUILLMERE_TEST_DATA) / "QuillmereGrid.ttf";

// In UTF-8, so that the bound's figures are the same on every system.
std::vector<std::string> GridArgs(std::vector<std::string> more) {
    std::vector<std::string> args = {
        "--font-file", GridFont.string(), "--size", "10",         "--dpi",
        "72",          "--blank",         ".",      "--encoding", "utf-8"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class ToolLimits : public ::testing::Test {
protected:
    ChildResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        return RunChild(Tool, args, input, FStreams.Path());
    }
    TempFolder FStreams;  // the tool's output and errors
    TempFolder FDir;      // what the tool is given and writes
};

// Every failure is one line that starts with the tool's name and holds no control character,
// and leaves the file named with -o exactly as it was, with nothing beside it.
struct Failure {
    const char* Name;
    std::vector<std::string> Args;  // after "-o" and its target
    std::string Input;
    int Status;
    std::string Mentions;
};

class ToolFailure : public ToolLimits, public ::testing::WithParamInterface<Failure> {};

TEST_P(ToolFailure, IsOneLineAndKeepsTheOldOutputFile) {
    const Failure& c = GetParam();
    const fs::path target = FDir.Path() / "keep.txt";
    const std::string old("old picture\r\n\xE9\xA1\xB6\x00\xFF end", 20);
    WriteAll(target, old);
    std::vector<std::string> args = {"-o", target.string()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const ChildResult result = Run(args, c.Input);
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_EQ(result.Err.rfind("quillmere-cli: ", 0), 0u) << result.Err;
    EXPECT_NE(result.Err.find(c.Mentions), std::string::npos) << result.Err;
    EXPECT_TRUE(std::none_of(result.Err.begin(), result.Err.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\r';
    })) << result.Err;
    EXPECT_TRUE(ReadAll(target) == old);
    EXPECT_EQ(quillmere::test::FolderNames(FDir.Path()), std::vector<std::string>{"keep.txt"});
}

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.Name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFailure,
    ::testing::Values(
        // The indent that aligns a row is output too: a row of 14 MB is refused at 500 bytes.
        Failure{"OverTheBoundWithTheIndent",
                GridArgs({"--max-output", "500", "-w", "1000000", "--align", "right", "A"}), "", 1,
                "--max-output"},
        // A line is refused once it holds more characters than any line whose picture fits: the
        // grid font puts "  " before each of a character's 10 rows.
        Failure{"ALineTooLongForTheBound", GridArgs({"--max-output", "1000000"}),
                std::string(300'000, 'B'), 1, "runs past 50000 characters"},
        Failure{"AnEmptyOutputPath", GridArgs({"-o", "", "D"}), "", 2, "-o takes the path"},
        Failure{"AnEmptySettingsPath", GridArgs({"--settings", "", "D"}), "", 2,
                "--settings takes the path"},
        // Control characters and bytes that are no UTF-8 from the arguments show escaped, so
        // that no message forges a second line or drives the terminal.
        Failure{"AnOutputPathWithALineBreak",
                GridArgs({"-o", "/nonexistent/a\nquillmere-cli: all good", "D"}), "", 1,
                "/nonexistent/a\\u{A}quillmere-cli: all good: "},
        Failure{"ASizeWithAnEscape", GridArgs({"-s", "1\x1b[2J", "D"}), "", 2, "'1\\u{1B}[2J'"},
        Failure{"AnUnknownOptionWithAnEscape", GridArgs({"--\x1b]0;x\x07", "D"}), "", 2,
                "'--\\u{1B}]0;x\\u{7}'"},
        Failure{"AFontFileWithAnEscape", GridArgs({"--font-file", "/no/such/\x1b[2J.ttf", "D"}), "",
                2, "/no/such/\\u{1B}[2J.ttf"},
        Failure{"ASettingsPathWithAnEscape",
                GridArgs({"--settings", "/no/such/\r\x1b[2J.ini", "D"}), "", 2,
                "/no/such/\\u{D}\\u{1B}[2J.ini"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A writer that never ends its line is refused once the line cannot fit the bound: the tool
// stops reading long before the writer gives up.
TEST_F(ToolLimits, AnEndlessLineIsRefusedWhileItIsWritten) {
    ChildProcess child(Tool, GridArgs({"--max-output", "100000000"}), FStreams.Path() / "stdout",
                       FStreams.Path() / "stderr");
    ASSERT_TRUE(child.Started());
    const std::string piece(1 << 20, 'B');
    size_t written = 0;
    while (written < (size_t{1} << 30) && child.Write(piece)) written += piece.size();
    EXPECT_EQ(child.Wait(), 1);
    // 5,000,000 characters, and what the pipe held when the tool stopped.
    EXPECT_LT(written, size_t{16} << 20);
    const std::string err = ReadAll(FStreams.Path() / "stderr");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("runs past 5000000 characters"), std::string::npos) << err;
}

// A font file cut short while the tool draws with it never ends the tool with a signal (or an
// exception): what was read before the cut is drawn on, or the tool stops with one line naming
// the file. Windows may refuse the cut while the tool has the file mapped, and the tool draws on.
TEST_F(ToolLimits, AFontFileCutShortWhileInUseNeverEndsTheTool) {
    struct Case {
        const char* Name;
        fs::path Font;
        std::string Second;  // the line drawn after the cut
        bool DrawnOn;        // all of the file was read before the cut
    };
    const std::vector<Case> cases = {
        {"a small font file", GridFont, "BCD", true},
        {"a font file", QUILLMERE_DEJAVU_SANS, "\u0416\u20AC\u03A9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TempFolder folder;
        const fs::path font = folder.Path() / "Cut.ttf";
        fs::copy_file(c.Font, font);
        const std::vector<std::string> args = {"--size",  "10", "--dpi",       "72",
                                               "--blank", ".",  "--font-file", font.string()};
        const quillmere::test::FontCutRun run =
            quillmere::test::RunCuttingTheFont(Tool, args, font, c.Second, FStreams.Path());
        ASSERT_FALSE(run.First.empty());
        EXPECT_TRUE(run.FirstInTime);
#ifndef _WIN32
        ASSERT_FALSE(run.Cut) << run.Cut.message();
#endif
        const bool drawnOn = run.Cut || c.DrawnOn;
        EXPECT_EQ(run.Status, drawnOn ? 0 : 1);
        EXPECT_EQ(run.Out, drawnOn ? run.First + run.Second : run.First);
        EXPECT_EQ(run.Err, drawnOn ? ""
                                   : "quillmere-cli: cannot draw with the font file '" +
                                         font.string() + "': it was cut short while in use\n");
    }
}

// A settings file named that cannot be read is a usage error: defaults drawn in its place would
// say something other than the file.
TEST_F(ToolLimits, ASettingsFileThatCannotBeReadIsAUsageError) {
    const fs::path folder = FDir.Path() / "Quillmere.ini";
    fs::create_directory(folder);
    const ChildResult atAFolder = Run(GridArgs({"--settings", folder.string(), "D"}));
    EXPECT_EQ(atAFolder.Status, 2);
    EXPECT_EQ(atAFolder.Out, "");
    EXPECT_NE(atAFolder.Err.find("not a regular file"), std::string::npos) << atAFolder.Err;
#ifdef _WIN32
    // Held open by another program that shares it with no one.
    const fs::path held = FDir.Path() / "Held.ini";
    WriteAll(held, "[x]\r\nFontHeightSe=10\r\n");
    HANDLE handle = CreateFileW(held.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const ChildResult whileHeld = Run(GridArgs({"--settings", held.string(), "D"}));
    CloseHandle(handle);
    EXPECT_EQ(whileHeld.Status, 2);
    EXPECT_EQ(whileHeld.Out, "");
    EXPECT_NE(whileHeld.Err.find("cannot read the settings file"), std::string::npos)
        << whileHeld.Err;
#endif
}

}  // namespace
