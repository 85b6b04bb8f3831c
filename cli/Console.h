#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"

// The command-line tool's standard streams and arguments, one implementation per system: on
// Windows the arguments are read as UTF-16, and text shows right in a console whatever its code
// page. The form of the text that goes to a file or pipe is OutputText's.

namespace quillmere {

// The console was closed, or Ctrl+C or Ctrl+Break was pressed, on Windows: the tool ends with
// what it was writing left unwritten (an output file keeps its old contents).
struct Interrupted final : std::exception {
    const char* what() const noexcept override { return "interrupted"; }
};

// The status the tool ends with when its output's reader went away, as a shell reports SIGPIPE.
int BrokenPipeStatus();

// The status the tool ends with when it was interrupted, as a shell reports SIGINT.
int InterruptedStatus();

// An argument that is no text in the character set it comes in: a usage error.
struct UnreadableArgument final : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The program's arguments as UTF-8, the program's own name first. Where the locale's character
// set is neither UTF-8 nor ASCII (GB18030, say), the arguments are taken in it and turned into
// UTF-8; one that is no text in it throws UnreadableArgument, which names the character set.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The character set that arguments and standard input come in ("UTF-8" where the locale names
// none other).
std::string InputCharset();

// Readies the console: on Windows Ctrl+C, Ctrl+Break and closing the console make the next
// read or write of the tool throw Interrupted, and the system waits a moment for it to end.
void PrepareConsole();

// Throws Interrupted once the console asked the tool to stop.
void ThrowIfInterrupted();

// Names the file that a quit signal (SIGINT, SIGHUP, SIGTERM) removes before it ends the tool,
// as it ends it at once wherever the tool is, waiting for input or busy drawing: the new file of
// an output file that is not in place yet. Null names none; the text must last while named. On
// Windows a stop unwinds the tool instead, which removes the file, and nothing is named.
void RemoveOnQuit(const char* path);

// Runs `step` with the quit signals held back, so that none comes between the making of a file
// and its naming to RemoveOnQuit.
void WithQuitSignalsHeld(const std::function<void()>& step);

// The Windows code page that readers of the tool's files and pipes read them in (`type` in the
// console, Notepad): the console's output code page where the tool has a console, else the ANSI
// code page. Nothing on other systems, where text is UTF-8.
std::optional<unsigned> ReadersCodePage();

// UTF-8 text in a Windows code page; nothing where a character has no bytes there, or on other
// systems.
std::optional<std::string> InCodePage(unsigned codePage, std::string_view utf8);

// Whether standard output is a terminal (a console).
bool StandardOutputIsTerminal();

// The width in columns of the terminal one of the standard streams is, where one is.
std::optional<int> TerminalWidth();

// Every failure below carries errno's value as its Error.

// Writes all of `bytes` (UTF-8) to standard output or standard error (`stream` 1 or 2): shown
// as text on a console, written as they are elsewhere.
Outcome WriteStandardStream(int stream, std::string_view bytes);

// Reads up to `size` bytes of standard input as UTF-8 (from a console's text, or from the
// locale's character set where that is another): how many, 0 at its end. EILSEQ where the input
// is no text in InputCharset().
Expected<size_t> ReadStandardInput(char* buffer, size_t size);

// A device or pipe at `path` (UTF-8), opened for writing: its descriptor, or why it could not be
// opened; nullopt where a plain file, a folder or nothing is there.
std::optional<Expected<int>> OpenSpecialFile(const std::string& path);

// Writes all of `bytes` to a descriptor OpenSpecialFile gave.
Outcome WriteDescriptor(int descriptor, std::string_view bytes);

// Closes such a descriptor.
Outcome CloseDescriptor(int descriptor);

}  // namespace quillmere
