#include "Arguments.h"

#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>

#include "Columns.h"
#include "FaceLookup.h"
#include "SettingsFile.h"
#include "Utf8.h"
#include "Version.h"

namespace quillmere::cli {

namespace {

enum LongOnly {
    OptSolid = 1000,
    OptBlank,
    OptDpi,
    OptTrim,
    OptListFonts,
    OptVerbose,
    OptVersion,
    OptSettings,
    OptMaxOutput,
    OptAlign,
    OptFormat,
    OptFragment,
    OptColor,
    OptGradient,
    OptFontFile,
    OptEncoding
};

// Reading ends before the options are whole: with help or the version to print, or with a
// usage error. Thrown inside this file only, and turned into the result.
struct Ending {
    ArgumentsEnd End;
    std::string Text;
};

// A usage error: one line for standard error, exit status 2. What the arguments put into it
// shows escaped, so that it stays one line and drives no terminal.
[[noreturn]] void UsageError(const std::string& message) {
    throw Ending{ArgumentsEnd::UsageError, std::string(ProgramName) + ": " +
                                               EscapeControls(message) + " (see '" + ProgramName +
                                               " --help')\n"};
}

[[noreturn]] void Print(std::string text) { throw Ending{ArgumentsEnd::Print, std::move(text)}; }

std::optional<long long> ParseWhole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

long long WholeArgument(const char* option, const char* what, const char* text, long long low,
                        long long high) {
    const auto value = ParseWhole(text);
    if (!value || *value < low || *value > high) {
        UsageError(std::string(option) + " takes " + what + ", not '" + text + "'");
    }
    return *value;
}

template <typename Value>
Value Choice(const char* option, const char* text,
             std::initializer_list<std::pair<std::string_view, Value>> choices) {
    std::string names;
    for (const auto& [name, value] : choices) {
        if (name == text) return value;
        names += names.empty() ? "" : ", ";
        names += name;
    }
    UsageError(std::string(option) + " takes one of " + names + ", not '" + text + "'");
}

void SetColours(CliOptions& options, bool gradient, const char* text) {
    if (options.Colours && options.Gradient != gradient) {
        UsageError("--color and --gradient cannot go together");
    }
    const auto colours = gradient ? ParseColourList(text) : [&] {
        const auto colour = ParseColour(text);
        return colour ? std::optional(std::vector{*colour}) : std::nullopt;
    }();
    if (!colours) {
        UsageError(std::string(gradient ? "--gradient takes colours separated by commas"
                                        : "--color takes a colour") +
                   " (CSS names such as red, or #rrggbb), not '" + text + "'");
    }
    if (gradient && colours->size() < 2) {
        UsageError(std::string("--gradient takes two colours or more, not '") + text + "'");
    }
    options.Colours = colours;
    options.Gradient = gradient;
}

// Options that only make sense together, and a font file that FreeType can open.
void CheckCombinations(const CliOptions& options) {
    if (options.Alignment && !options.Width && !options.TerminalWidth) {
        UsageError("--align needs a width: -w COLUMNS or -t");
    }
    if (options.Fragment && options.Format != OutputFormat::Html) {
        UsageError("--fragment goes with --format html");
    }
    if (!options.Font.File.empty()) {
        // Opened here once, without blocking, and drawn from that very opening later.
        const std::string problem = FontFileProblem(options.Font.File);
        if (!problem.empty()) {
            UsageError("cannot open the font file '" + options.Font.File + "': " + problem);
        }
    }
}

// A settings file named on the command line must be there and be read whole: defaults in place
// of a file that could not be read would draw something other than what it says.
void ApplySettingsFile(CliOptions& options) {
    const std::filesystem::path path = PathFromUtf8(options.SettingsPath);
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found) {
        UsageError("no settings file at '" + options.SettingsPath + "'");
    }
    std::string failure;
    const std::optional<TAppOptions> read = ReadOptions(path, failure);
    if (!read) {
        UsageError("cannot read the settings file '" + options.SettingsPath + "': " + failure);
    }
    const TAppOptions& stored = *read;
    options.Font.Name = stored.FontName;
    options.Font.Points = stored.FontHeight;
    options.Horizontal = stored.Horizontal;
    options.Fill = {stored.SolidText, stored.BlankText};
}

// A fill text goes to terminals as it is: control characters (escape sequences among them)
// would drive the terminal instead of drawing, so only tab is let through; and a byte that is no
// UTF-8 may be one too (0x9B starts an escape sequence where a terminal reads 8-bit controls).
// A tab takes the columns up to the next tab stop, which depend on where it falls: a width to
// wrap or align to cannot be kept with one.
void CheckFill(const char* which, const std::string& fill, bool columnsCounted) {
    const std::string name = std::string("the ") + which + " fill text";
    if (!IsValidUtf8(fill)) UsageError(name + " is not valid UTF-8");
    for (char32_t c : DecodeUtf8(fill)) {
        if (c == U'\t' && columnsCounted) {
            UsageError(name +
                       " holds a tab, whose width depends on where it falls; -w, -t and "
                       "--align need fill texts without tabs");
        }
        if (c == U'\t' || !(c < 0x20 || (c >= 0x7F && c <= 0x9F))) continue;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        UsageError(name + " holds the control character " + code + "; tab is the only one allowed");
    }
}

}  // namespace

namespace {

CliOptions ReadArguments(int argc, char** argv) {
    static const option longOptions[] = {
        {"font", required_argument, nullptr, 'f'},
        {"size", required_argument, nullptr, 's'},
        {"solid", required_argument, nullptr, OptSolid},
        {"blank", required_argument, nullptr, OptBlank},
        {"vertical", no_argument, nullptr, 'v'},
        {"dpi", required_argument, nullptr, OptDpi},
        {"trim", no_argument, nullptr, OptTrim},
        {"list-fonts", no_argument, nullptr, OptListFonts},
        {"verbose", no_argument, nullptr, OptVerbose},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OptVersion},
        {"settings", required_argument, nullptr, OptSettings},
        {"max-output", required_argument, nullptr, OptMaxOutput},
        {"width", required_argument, nullptr, 'w'},
        {"terminal", no_argument, nullptr, 't'},
        {"align", required_argument, nullptr, OptAlign},
        {"format", required_argument, nullptr, OptFormat},
        {"fragment", no_argument, nullptr, OptFragment},
        {"color", required_argument, nullptr, OptColor},
        {"gradient", required_argument, nullptr, OptGradient},
        {"font-file", required_argument, nullptr, OptFontFile},
        {"encoding", required_argument, nullptr, OptEncoding},
        {nullptr, 0, nullptr, 0},
    };
    const char* shortOptions = ":f:s:vo:hw:t";
    CliOptions options;
    opterr = 0;
    optind = 0;  // from the start, however often arguments were read before
    // A settings file gives the starting values; every other option, wherever it stands,
    // overrides them.
    // The first look goes over a copy: getopt reorders the arguments it scans.
    std::vector<char*> scanned(argv, argv + argc);
    scanned.push_back(nullptr);
    int code = 0;
    while ((code = getopt_long(argc, scanned.data(), shortOptions, longOptions, nullptr)) != -1) {
        if (code != OptSettings) continue;
        // An empty path would quietly mean "no settings file".
        if (*optarg == '\0') UsageError("--settings takes the path of a settings file");
        options.SettingsPath = optarg;
    }
    if (!options.SettingsPath.empty()) ApplySettingsFile(options);
    optind = 0;
    while ((code = getopt_long(argc, argv, shortOptions, longOptions, nullptr)) != -1) {
        switch (code) {
            case OptSettings:
                break;
            case 'f':
                options.Font.Name = optarg;
                break;
            case 's':
                options.Font.Points = static_cast<int32_t>(WholeArgument(
                    "--size", "a whole number of points", optarg, INT32_MIN, INT32_MAX));
                break;
            case OptSolid:
                options.Fill.SolidText = optarg;
                break;
            case OptBlank:
                options.Fill.BlankText = optarg;
                break;
            case 'v':
                options.Horizontal = false;
                break;
            case OptDpi:
                options.Font.Ppi = static_cast<int>(
                    WholeArgument("--dpi", "a whole number from 1 to 100000", optarg, 1, 100000));
                break;
            case OptTrim:
                options.Trim = true;
                break;
            case OptListFonts:
                options.ListFonts = true;
                break;
            case 'o':
                // An empty path would quietly mean standard output.
                if (*optarg == '\0') UsageError("-o takes the path of a file to write");
                options.OutPath = optarg;
                break;
            case OptVerbose:
                options.Verbose = true;
                break;
            case OptMaxOutput:
                options.MaxOutput = static_cast<uint64_t>(
                    WholeArgument("--max-output", "a whole number of bytes", optarg, 0, INT64_MAX));
                break;
            case 'w':
                options.Width = static_cast<size_t>(
                    WholeArgument("--width", "a whole number of columns from 1 to 1000000", optarg,
                                  1, MaxColumns));
                options.TerminalWidth = false;
                break;
            case 't':
                options.TerminalWidth = true;
                options.Width.reset();
                break;
            case OptAlign:
                options.Alignment = Choice<Align>(
                    "--align", optarg,
                    {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
                break;
            case OptFormat:
                options.Format = Choice<OutputFormat>("--format", optarg,
                                                      {{"text", OutputFormat::Text},
                                                       {"html", OutputFormat::Html},
                                                       {"ansi", OutputFormat::Ansi}});
                break;
            case OptFragment:
                options.Fragment = true;
                break;
            case OptColor:
                SetColours(options, false, optarg);
                break;
            case OptGradient:
                SetColours(options, true, optarg);
                break;
            case OptFontFile:
                // An empty path would quietly mean "no font file".
                if (*optarg == '\0') UsageError("--font-file takes the path of a font file");
                options.Font.File = optarg;
                break;
            case OptEncoding:
                options.Encoding = Choice<TextEncoding>("--encoding", optarg,
                                                        {{"utf-8", TextEncoding::Utf8},
                                                         {"gb18030", TextEncoding::Gb18030},
                                                         {"utf-16", TextEncoding::Utf16}});
                break;
            case 'h':
                Print(HelpText());
            case OptVersion:
                Print(std::string(ProgramName) + " " + Version + "\n");
            case ':':
                UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
            default:
                UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc) {
        std::string text = argv[optind];
        for (int i = optind + 1; i < argc; ++i) text.append(" ").append(argv[i]);
        options.Text = std::move(text);
    }
    const bool columnsCounted = options.Width || options.TerminalWidth;
    CheckFill("solid", options.Fill.SolidText, columnsCounted);
    CheckFill("blank", options.Fill.BlankText, columnsCounted);
    CheckCombinations(options);
    return options;
}

// A fill text as the warning quotes it: a long one cut after a few characters.
std::string Quoted(std::string_view fill) {
    constexpr size_t Shown = 24;
    if (fill.size() <= Shown) return "\"" + std::string(fill) + "\"";
    // Not inside a character.
    const size_t cut = Shown - UnfinishedUtf8Tail(fill.substr(0, Shown));
    return "\"" + std::string(fill.substr(0, cut)) + "\"...";
}

}  // namespace

std::string FillWidthWarning(const FillTexts& fill) {
    const size_t solid = DisplayWidth(fill.SolidText);
    const size_t blank = DisplayWidth(fill.BlankText);
    if (solid == blank) return {};
    const auto columns = [](size_t count) {
        return std::to_string(count) + (count == 1 ? " column" : " columns");
    };
    return std::string(ProgramName) + ": warning: the fill texts differ in width (--solid " +
           Quoted(fill.SolidText) + " takes " + columns(solid) + ", --blank " +
           Quoted(fill.BlankText) + " " + columns(blank) +
           "), so the rows will not line up; pair a wide fill text with a full-width blank " +
           "\"\u3000\" or two blanks\n";
}

ParsedArguments ParseArguments(int argc, char** argv) {
    try {
        ParsedArguments parsed{ArgumentsEnd::Run, ReadArguments(argc, argv), {}, {}};
        // Listing fonts draws nothing.
        if (!parsed.Options.ListFonts) parsed.Warning = FillWidthWarning(parsed.Options.Fill);
        return parsed;
    } catch (Ending& ending) {
        return {ending.End, {}, std::move(ending.Text), {}};
    }
}

}  // namespace quillmere::cli
