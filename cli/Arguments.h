#pragma once

// quillmere-cli's command line: what it may say, and how it is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "HelpText.h"
#include "InkColours.h"
#include "OutputText.h"
#include "PictureLayout.h"
#include "PictureText.h"
#include "PictureWriter.h"

namespace quillmere::cli {

inline constexpr const char* ProgramName = "quillmere-cli";

// Wider than any screen, and small enough that an aligned line's indent costs little.
inline constexpr long long MaxColumns = 1'000'000;

// The face, size, fill texts and arrangement the program starts with when nothing says otherwise.
inline const TAppOptions Defaults{};

// What a command line asks for.
struct CliOptions {
    FontSpec Font{Defaults.FontName, Defaults.FontHeight};
    FillTexts Fill{Defaults.SolidText, Defaults.BlankText};
    bool Horizontal = Defaults.Horizontal;
    std::string SettingsPath;
    bool Trim = false;
    bool ListFonts = false;
    bool Verbose = false;
    std::string OutPath;
    std::optional<TextEncoding> Encoding;
    uint64_t MaxOutput = DefaultMaxOutput;
    std::optional<std::string> Text;
    // How the picture is laid out and written; any of these takes the output through
    // PictureLayout and PictureWriter.
    std::optional<size_t> Width;
    bool TerminalWidth = false;
    std::optional<Align> Alignment;
    std::optional<OutputFormat> Format;
    bool Fragment = false;
    std::optional<std::vector<Rgb>> Colours;
    bool Gradient = false;

    bool Styled() const {
        return Width || TerminalWidth || Alignment || Format || Fragment || Colours;
    }
};

// What a command line comes to: options to run with, a text that --help or --version prints
// to standard output (status 0), or a usage error (a bad value, an unknown option, options that
// do not go together), one line for standard error (status 2).
enum class ArgumentsEnd { Run, Print, UsageError };

struct ParsedArguments {
    ArgumentsEnd End = ArgumentsEnd::Run;
    CliOptions Options;   // to run with
    std::string Text;     // to print, its line break included
    std::string Warning;  // with options to run with: a line for standard error, or empty
};

// The warning line for fill texts of different display widths, which put every row of the
// picture out of step in a terminal or a browser; empty when both are as wide.
std::string FillWidthWarning(const FillTexts& fill);

// The options of a command line, a settings file's values under them. Reads argv with getopt,
// which may reorder it.
ParsedArguments ParseArguments(int argc, char** argv);

}  // namespace quillmere::cli
