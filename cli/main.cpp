// quillmere-cli: picture text from the command line, for scripts and terminals.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Columns.h"
#include "Console.h"
#include "FaceLookup.h"
#include "FontList.h"
#include "InkColours.h"
#include "InputLines.h"
#include "Outcome.h"
#include "OutputFile.h"
#include "OutputText.h"
#include "PictureLayout.h"
#include "PictureText.h"
#include "PictureWriter.h"
#include "Utf8.h"

namespace {

using quillmere::cli::CliOptions;
using quillmere::cli::MaxColumns;
using quillmere::cli::ProgramName;

// One line on standard error, shown right on a console; a failure to write it changes nothing.
// Names and texts from the arguments show escaped, so that the message stays one line.
void ReportError(const std::string& message) {
    (void)quillmere::WriteStandardStream(
        2, std::string(ProgramName) + ": " + quillmere::EscapeControls(message) + "\n");
}

// A picture text larger than the bound is refused before any of it is drawn. Its measure is in
// UTF-8 bytes, which may be more than the bytes of its form (Utf8BytesWithin): `within`.
void CheckBound(uint64_t bytes, uint64_t within, uint64_t bound) {
    if (bytes <= within) return;
    const std::string size =
        bytes == UINT64_MAX ? "more than " + std::to_string(bytes) : std::to_string(bytes);
    throw std::runtime_error(
        (within == bound ? "the picture text would take up to " + size + " bytes, more than "
                         : std::string("the picture text would take more than ")) +
        "the bound of " + std::to_string(bound) + " bytes (see --max-output)");
}

// Bytes past the bound are never written, whatever a measure before them said.
void CheckWritten(uint64_t bytes, uint64_t bound) {
    if (bytes <= bound) return;
    throw std::runtime_error("the output takes more than the bound of " + std::to_string(bound) +
                             " bytes (see --max-output)");
}

// The most characters a line of standard input may have for its picture to fit in `left` bytes:
// side by side every character puts the block separator before each of its block's rows, and
// stacked every row is a line with its line break. A trimmed picture is measured untrimmed, as
// every picture is before it is drawn. At a size that draws no block a picture holds nothing of
// its line, and a line may have as many characters as the bound has bytes.
uint64_t MaxLineCharacters(quillmere::PictureTextEngine& engine, const CliOptions& options,
                           uint64_t left) {
    const uint64_t rows = engine.EstimateOutput(true, " ", options.Font, {}).Lines;
    const uint64_t perCharacter =
        rows * (options.Horizontal ? quillmere::BlockSeparator.size() : 1);
    return perCharacter == 0 ? options.MaxOutput : left / perCharacter;
}

// Colours turn text into ansi by themselves only where they show: on a terminal.
quillmere::OutputFormat FormatFor(const CliOptions& options) {
    const bool terminal = options.OutPath.empty() && quillmere::StandardOutputIsTerminal();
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

// The form of the text where it goes; `characters` are all it may hold but blanks.
quillmere::OutputText OutputTextFor(const CliOptions& options, std::string characters) {
    return quillmere::OutputTextFor(
        options.Encoding,
        {.Console = options.OutPath.empty() && quillmere::StandardOutputIsTerminal(),
         .Html = FormatFor(options) == quillmere::OutputFormat::Html,
         .Characters = std::move(characters)});
}

quillmere::PictureWriter WriterFor(const CliOptions& options, const quillmere::OutputText& form) {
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
    return quillmere::PictureWriter(FormatFor(options), std::move(colours), options.Fragment, title,
                                    quillmere::HtmlCharset(form));
}

int Run(int argc, char** argv) {
    quillmere::UseFaceCacheFile();
    // The arguments as UTF-8, whatever the system gave them as.
    std::vector<std::string> arguments;
    try {
        arguments = quillmere::CommandLineArguments(argc, argv);
    } catch (const quillmere::UnreadableArgument& unreadable) {
        ReportError(std::string(unreadable.what()) + " (see '" + ProgramName + " --help')");
        return 2;
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const quillmere::cli::ParsedArguments parsed =
        quillmere::cli::ParseArguments(static_cast<int>(arguments.size()), pointers.data());
    switch (parsed.End) {
        case quillmere::cli::ArgumentsEnd::UsageError:
            (void)quillmere::WriteStandardStream(2, parsed.Text);
            return 2;
        case quillmere::cli::ArgumentsEnd::Print:
            // A failure to write help or the version is an error like any other.
            if (const quillmere::Outcome printed = quillmere::WriteStandardStream(1, parsed.Text);
                !printed.Ok()) {
                ReportError("cannot write to standard output: " + printed.Message);
                return 1;
            }
            return 0;
        case quillmere::cli::ArgumentsEnd::Run:
            break;
    }
    const CliOptions& options = parsed.Options;

    if (options.ListFonts) {
        std::string list;
        for (const std::string& family : quillmere::cli::FontListLines()) list += family + "\n";
        quillmere::TextEncoder encoder(OutputTextFor(options, list));
        quillmere::OutputFile output(options.OutPath);
        output.Write(encoder.Encode(list));
        output.Write(encoder.Finish());
        output.Commit();
        return 0;
    }

    quillmere::PictureTextEngine engine;
    if (options.Verbose && !options.Font.File.empty()) {
        ReportError("drawing with the font file " + options.Font.File);
    } else if (options.Verbose) {
        const std::string file = engine.FontFileFor(options.Font.Name);
        ReportError("face '" + options.Font.Name + "' resolved to " +
                    (file.empty() ? std::string("no font file") : file));
    }

    const quillmere::OutputText form =
        OutputTextFor(options, options.Fill.SolidText + options.Fill.BlankText);
    quillmere::TextEncoder encoder(form);
    const uint64_t within = quillmere::Utf8BytesWithin(form, options.MaxOutput);
    quillmere::OutputFile output(options.OutPath);
    uint64_t total = 0;
    auto estimate = [&](std::string_view text, const quillmere::FillTexts& fill) {
        return engine.EstimateOutput(options.Horizontal, text, options.Font, fill).Bytes;
    };
    // Adds a text's size to what was written so far; over the bound ends the tool.
    auto count = [&](uint64_t bytes) {
        total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
        CheckBound(total, within, options.MaxOutput);
    };
    // Every byte that goes out counts against the bound as well, the HTML page, the colour
    // codes and what the text's form adds among them: what a picture's measure leaves out
    // cannot pass the bound either.
    uint64_t written = 0;
    auto writeOut = [&](std::string_view bytes) {
        written += bytes.size();
        CheckWritten(written, options.MaxOutput);
        output.Write(bytes);
    };
    auto write = [&](std::string_view bytes) {
        if (encoder.Unchanged()) return writeOut(bytes);
        writeOut(encoder.Encode(bytes));
    };
    // Each text is measured before it is drawn, then written out slice by slice as it is made.
    std::function<void(std::string_view)> render = [&](std::string_view text) {
        count(estimate(text, options.Fill));
        engine.WriteText(options.Horizontal, text, options.Font, options.Fill, options.Trim,
                         [&write](std::string_view slice) {
                             write(slice);
                             return true;
                         });
    };
    std::optional<quillmere::PictureLayout> layout;
    std::optional<quillmere::PictureWriter> writer;
    if (options.Styled()) {
        layout.emplace(engine, options.Font, options.Fill, LayoutFor(options));
        writer.emplace(WriterFor(options, form));
        write(writer->Begin());
        // A laid-out picture holds its pixels before it is written (a bit each, and four bytes
        // a block's row), so it is measured as one-byte fill texts as well as with its own: that
        // bounds it even where the fill texts are empty. Once laid out, the indent that aligns
        // its rows and the blank lines between them count too, before any of it is written.
        render = [&](std::string_view text) {
            const uint64_t measured =
                std::max(estimate(text, options.Fill), estimate(text, {"#", " "}));
            count(measured);
            const quillmere::Picture picture = layout->Compose(text);
            if (const uint64_t bytes = picture.Bytes(); bytes > measured) count(bytes - measured);
            writer->Write(picture, write);
        };
    }
    if (options.Text) {
        render(*options.Text);
    } else {
        quillmere::InputLines input(
            [&] { return MaxLineCharacters(engine, options, within - std::min(total, within)); });
        std::string line;
        while (input.Next(line)) {
            render(line);
            // A line typed at a terminal, or sent down a pipe alone, is shown before the tool
            // waits for the next; lines read together are written out together.
            if (input.Waiting()) output.Flush();
        }
    }
    if (writer) write(writer->End());
    writeOut(encoder.Finish());
    output.Commit();
    // After the picture, so that a failure still ends with its one line.
    if (!parsed.Warning.empty()) (void)quillmere::WriteStandardStream(2, parsed.Warning);
    return 0;
}

}  // namespace

// Every failure, running out of memory included, ends with one line on standard error and
// status 1; a reader that went away ends the tool quietly, as SIGPIPE would, and so does a stop
// asked for at the console.
int main(int argc, char** argv) {
    quillmere::PrepareConsole();
    try {
        return Run(argc, argv);
    } catch (const quillmere::BrokenPipe&) {
        return quillmere::BrokenPipeStatus();
    } catch (const quillmere::Interrupted&) {
        return quillmere::InterruptedStatus();
    } catch (...) {
        ReportError(quillmere::FailureText(std::current_exception(), "out of memory",
                                           "unexpected failure"));
    }
    return 1;
}
