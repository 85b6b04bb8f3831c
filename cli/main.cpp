// quillmere-cli: picture text from the command line, for scripts and terminals.

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AppOptions.h"
#include "Columns.h"
#include "FontConfig.h"
#include "HelpText.h"
#include "InkColours.h"
#include "InputLines.h"
#include "OutputFile.h"
#include "PictureLayout.h"
#include "PictureText.h"
#include "PictureWriter.h"
#include "SettingsFile.h"
#include "Utf8.h"
#include "Version.h"

namespace {

constexpr const char* ProgramName = "quillmere-cli";

// Wider than any screen, and small enough that an aligned line's indent costs little.
constexpr long long MaxColumns = 1'000'000;

// The face, size, fill texts and arrangement the program starts with when nothing says otherwise.
const quillmere::TAppOptions Defaults{};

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
    OptFontFile
};

struct CliOptions {
    quillmere::FontSpec Font{Defaults.FontName, Defaults.FontHeight};
    quillmere::FillTexts Fill{Defaults.SolidText, Defaults.BlankText};
    bool Horizontal = Defaults.Horizontal;
    std::string SettingsPath;
    bool Trim = false;
    bool ListFonts = false;
    bool Verbose = false;
    std::string OutPath;
    uint64_t MaxOutput = quillmere::DefaultMaxOutput;
    std::optional<std::string> Text;
    // How the picture is laid out and written; any of these takes the output through
    // PictureLayout and PictureWriter.
    std::optional<size_t> Width;
    bool TerminalWidth = false;
    std::optional<quillmere::Align> Alignment;
    std::optional<quillmere::OutputFormat> Format;
    bool Fragment = false;
    std::optional<std::vector<quillmere::Rgb>> Colours;
    bool Gradient = false;

    bool Styled() const {
        return Width || TerminalWidth || Alignment || Format || Fragment || Colours;
    }
};

// A usage error: one line on standard error, exit status 2.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", ProgramName, message.c_str(), ProgramName);
    std::exit(2);
}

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
    const auto colours = gradient ? quillmere::ParseColourList(text) : [&] {
        const auto colour = quillmere::ParseColour(text);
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
    if (options.Fragment && options.Format != quillmere::OutputFormat::Html) {
        UsageError("--fragment goes with --format html");
    }
    if (!options.Font.File.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.Font.File, error) ||
            !quillmere::FreeTypeOpens(options.Font.File)) {
            UsageError("cannot open the font file '" + options.Font.File + "'");
        }
    }
}

void ApplySettingsFile(CliOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.SettingsPath, error)) {
        UsageError("no settings file at '" + options.SettingsPath + "'");
    }
    const quillmere::TAppOptions stored = quillmere::LoadOptions(options.SettingsPath);
    options.Font.Name = stored.FontName;
    options.Font.Points = stored.FontHeight;
    options.Horizontal = stored.Horizontal;
    options.Fill = {stored.SolidText, stored.BlankText};
}

// Help and version go to standard output; a failure to write them is an error like any other.
[[noreturn]] void PrintAndExit(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0 ||
        std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", ProgramName,
                     std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

// A fill text goes to terminals as it is: control characters (escape sequences among them)
// would drive the terminal instead of drawing, so only tab is let through.
void RefuseControlCharacters(const char* which, const std::string& fill) {
    for (char32_t c : quillmere::DecodeUtf8(fill)) {
        if (c == U'\t' || !(c < 0x20 || (c >= 0x7F && c <= 0x9F))) continue;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        UsageError(std::string("the ") + which + " fill text holds the control character " + code +
                   "; tab is the only one allowed");
    }
}

CliOptions ParseArguments(int argc, char** argv) {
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
        {nullptr, 0, nullptr, 0},
    };
    const char* shortOptions = ":f:s:vo:hw:t";
    CliOptions options;
    opterr = 0;
    // A settings file gives the starting values; every other option, wherever it stands,
    // overrides them.
    // The first look goes over a copy: getopt reorders the arguments it scans.
    std::vector<char*> scanned(argv, argv + argc);
    scanned.push_back(nullptr);
    int code = 0;
    while ((code = getopt_long(argc, scanned.data(), shortOptions, longOptions, nullptr)) != -1) {
        if (code == OptSettings) options.SettingsPath = optarg;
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
                options.Alignment = Choice<quillmere::Align>("--align", optarg,
                                                             {{"left", quillmere::Align::Left},
                                                              {"center", quillmere::Align::Center},
                                                              {"right", quillmere::Align::Right}});
                break;
            case OptFormat:
                options.Format =
                    Choice<quillmere::OutputFormat>("--format", optarg,
                                                    {{"text", quillmere::OutputFormat::Text},
                                                     {"html", quillmere::OutputFormat::Html},
                                                     {"ansi", quillmere::OutputFormat::Ansi}});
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
                options.Font.File = optarg;
                break;
            case 'h':
                PrintAndExit(quillmere::HelpText());
            case OptVersion:
                PrintAndExit(std::string(ProgramName) + " " + quillmere::Version + "\n");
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
    RefuseControlCharacters("solid", options.Fill.SolidText);
    RefuseControlCharacters("blank", options.Fill.BlankText);
    CheckCombinations(options);
    return options;
}

// A picture text larger than the bound is refused before any of it is drawn.
void CheckBound(uint64_t bytes, uint64_t bound) {
    if (bytes <= bound) return;
    const std::string size =
        bytes == UINT64_MAX ? "more than " + std::to_string(bytes) : std::to_string(bytes);
    throw std::runtime_error("the picture text would take up to " + size +
                             " bytes, more than the bound of " + std::to_string(bound) +
                             " bytes (see --max-output)");
}

// Colours turn text into ansi by themselves only where they show: on a terminal.
quillmere::OutputFormat FormatFor(const CliOptions& options) {
    const bool terminal = options.OutPath.empty() && isatty(STDOUT_FILENO);
    return options.Format.value_or(options.Colours && terminal ? quillmere::OutputFormat::Ansi
                                                               : quillmere::OutputFormat::Text);
}

quillmere::LayoutOptions LayoutFor(const CliOptions& options) {
    quillmere::LayoutOptions layout;
    layout.Horizontal = options.Horizontal;
    layout.Trim = options.Trim;
    if (options.Width) layout.Width = *options.Width;
    if (options.TerminalWidth) {
        layout.Width =
            static_cast<size_t>(std::min<long long>(quillmere::TerminalColumns(), MaxColumns));
    }
    layout.Alignment = options.Alignment.value_or(quillmere::Align::Left);
    return layout;
}

quillmere::PictureWriter WriterFor(const CliOptions& options) {
    std::optional<quillmere::InkColours> colours;
    if (options.Colours) colours.emplace(*options.Colours);
    // An HTML page is titled with the text it shows, as far as a title goes; a page of
    // standard input's lines, or of blanks only, with the program's name.
    std::string title;
    if (options.Text) {
        const std::u32string characters = quillmere::DecodeUtf8(*options.Text);
        for (size_t i = 0; i < characters.size() && i < 80; ++i) {
            quillmere::AppendUtf8(title, characters[i]);
        }
    }
    if (title.find_first_not_of(" \t\n\r\f") == std::string::npos) title = "Quillmere";
    return quillmere::PictureWriter(FormatFor(options), std::move(colours), options.Fragment,
                                    title);
}

int Run(int argc, char** argv) {
    quillmere::UseFaceCacheFile();
    const CliOptions options = ParseArguments(argc, argv);

    if (options.ListFonts) {
        quillmere::OutputFile output(options.OutPath);
        for (const std::string& family : quillmere::ListFontFamilies()) {
            output.Write(family);
            output.Write("\n");
        }
        output.Commit();
        return 0;
    }

    quillmere::PictureTextEngine engine;
    if (options.Verbose && !options.Font.File.empty()) {
        std::fprintf(stderr, "%s: drawing with the font file %s\n", ProgramName,
                     options.Font.File.c_str());
    } else if (options.Verbose) {
        const std::string file = engine.FontFileFor(options.Font.Name);
        std::fprintf(stderr, "%s: face '%s' resolved to %s\n", ProgramName,
                     options.Font.Name.c_str(), file.empty() ? "no font file" : file.c_str());
    }

    quillmere::OutputFile output(options.OutPath);
    uint64_t total = 0;
    auto estimate = [&](std::string_view text, const quillmere::FillTexts& fill) {
        return engine.EstimateOutput(options.Horizontal, text, options.Font, fill).Bytes;
    };
    // Adds a text's size to what was written so far; over the bound ends the tool.
    auto count = [&](uint64_t bytes) {
        total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
        CheckBound(total, options.MaxOutput);
    };
    // Each text is measured before it is drawn, then written out slice by slice as it is made.
    std::function<void(std::string_view)> render = [&](std::string_view text) {
        count(estimate(text, options.Fill));
        engine.WriteText(options.Horizontal, text, options.Font, options.Fill, options.Trim,
                         [&output](std::string_view slice) {
                             output.Write(slice);
                             return true;
                         });
        output.Flush();
    };
    std::optional<quillmere::PictureLayout> layout;
    std::optional<quillmere::PictureWriter> writer;
    if (options.Styled()) {
        layout.emplace(engine, options.Font, options.Fill, LayoutFor(options));
        writer.emplace(WriterFor(options));
        output.Write(writer->Begin());
        // A laid-out picture holds a byte a pixel before it is written, so it is measured as
        // one-byte fill texts as well as with its own.
        render = [&](std::string_view text) {
            count(std::max(estimate(text, options.Fill), estimate(text, {"#", " "})));
            writer->Write(layout->Compose(text),
                          [&](std::string_view part) { output.Write(part); });
            output.Flush();
        };
    }
    if (options.Text) {
        render(*options.Text);
    } else {
        quillmere::InputLines input;
        std::string line;
        while (input.Next(line)) render(line);
    }
    if (writer) output.Write(writer->End());
    output.Commit();
    return 0;
}

}  // namespace

// Every failure, running out of memory included, ends with one line on standard error and
// status 1; a reader that went away ends the tool quietly, as SIGPIPE would.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const quillmere::BrokenPipe&) {
        return 128 + SIGPIPE;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", ProgramName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", ProgramName, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", ProgramName);
    }
    return 1;
}
