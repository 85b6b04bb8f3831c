#include "Console.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "Utf8.h"
#include "WindowsSystem.h"

namespace quillmere {

namespace {

// A failure the system reported, with its reason.
Outcome Failure(int error) { return Outcome::Failed(std::strerror(error), error); }

}  // namespace
namespace {

std::atomic<bool> Stopping{false};
HANDLE MainThread = nullptr;
HANDLE Finished = nullptr;

// Ctrl+C and Ctrl+Break stop the tool at its next read or write; closing the console, logging
// off and shutting down do too, and the system is kept waiting (it ends the process after a few
// seconds anyway) until the tool has removed what it had not finished.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    Stopping = true;
    // A read that waits for a pipe or the console gives way at once.
    if (MainThread != nullptr) CancelSynchronousIo(MainThread);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && Finished != nullptr) {
        WaitForSingleObject(Finished, 4000);
    }
    return TRUE;
}

void SignalFinished() {
    if (Finished != nullptr) SetEvent(Finished);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

HANDLE StandardHandle(int stream) {
    return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

int LastErrno() { return ErrnoFromWindowsError(GetLastError()); }

// What a console was last written that ended inside a character, by handle.
std::mutex PendingMutex;
std::string PendingOut, PendingErr;

bool WriteConsoleText(HANDLE handle, std::string& pending, std::string_view bytes, int& error) {
    std::string text = pending + std::string(bytes);
    const size_t tail = UnfinishedUtf8Tail(text);
    pending = text.substr(text.size() - tail);
    text.resize(text.size() - tail);
    const std::wstring wide = WideFromUtf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        ThrowIfInterrupted();
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(rest.size(), 16384));
        if (!WriteConsoleW(handle, rest.data(), piece, &written, nullptr) || written == 0) {
            error = LastErrno();
            return false;
        }
        rest.remove_prefix(written);
    }
    return true;
}

bool WriteHandle(HANDLE handle, std::string& pending, std::string_view bytes, int& error) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        error = EBADF;
        return false;
    }
    if (IsConsole(handle)) return WriteConsoleText(handle, pending, bytes, error);
    while (!bytes.empty()) {
        ThrowIfInterrupted();
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
            error = LastErrno();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// What the console gave beyond what the last read could take, as UTF-8.
std::string ConsoleInputLeft;
bool ConsoleInputEnded = false;

bool ReadConsoleText(HANDLE handle, char* buffer, size_t size, size_t& got, int& error) {
    while (ConsoleInputLeft.empty() && !ConsoleInputEnded) {
        wchar_t wide[4096];
        DWORD read = 0;
        if (!ReadConsoleW(handle, wide, 4095, &read, nullptr)) {
            ThrowIfInterrupted();
            error = LastErrno();
            return false;
        }
        ThrowIfInterrupted();
        std::wstring_view text(wide, read);
        // Ctrl+Z at the start of a line ends a console's input, as the system's tools take it.
        if (read == 0 || text.front() == 0x1A) {
            ConsoleInputEnded = true;
            break;
        }
        if (const size_t end = text.find(wchar_t{0x1A}); end != std::wstring_view::npos) {
            text = text.substr(0, end);
            ConsoleInputEnded = true;
        }
        ConsoleInputLeft = Utf8FromWide(text);
    }
    got = std::min(size, ConsoleInputLeft.size());
    ConsoleInputLeft.copy(buffer, got);
    ConsoleInputLeft.erase(0, got);
    return true;
}

}  // namespace

// No signal ends the tool on Windows; the same numbers tell scripts the same thing.
int BrokenPipeStatus() { return 128 + 13; }

int InterruptedStatus() { return 128 + 2; }

std::vector<std::string> CommandLineArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

// Arguments come as UTF-16 and a console's input as its text: UTF-8 is all the tool is given.
std::string InputCharset() { return "UTF-8"; }

void PrepareConsole() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atexit(SignalFinished);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // The ansi format's colours show in a console that reads terminal sequences (Windows 10 and
    // later); an older one shows them as they are, as a file would hold them.
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(stream);
        DWORD mode = 0;
        if (IsConsole(handle) && GetConsoleMode(handle, &mode)) {
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
}

void ThrowIfInterrupted() {
    if (Stopping) throw Interrupted();
}

// A stop unwinds the tool, and the file goes with the object that made it.
void RemoveOnQuit(const char*) {}

void WithQuitSignalsHeld(const std::function<void()>& step) { step(); }

std::optional<unsigned> ReadersCodePage() {
    const UINT console = GetConsoleWindow() != nullptr ? GetConsoleOutputCP() : 0;
    return console != 0 ? console : GetACP();
}

std::optional<std::string> InCodePage(unsigned codePage, std::string_view utf8) {
    if (utf8.empty()) return std::string();
    const std::wstring wide = WideFromUtf8(utf8);
    const int size = static_cast<int>(wide.size());
    // Code pages that take no error flag say where they put their default character instead.
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length,
                            nullptr, &usedDefault) != length ||
        usedDefault) {
        return std::nullopt;
    }
    return bytes;
}

bool StandardOutputIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::optional<int> TerminalWidth() {
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(GetStdHandle(stream), &info)) {
            const int width = info.srWindow.Right - info.srWindow.Left + 1;
            if (width > 0) return width;
        }
    }
    return std::nullopt;
}

Outcome WriteStandardStream(int stream, std::string_view bytes) {
    const std::lock_guard lock(PendingMutex);
    int error = 0;
    if (!WriteHandle(StandardHandle(stream), stream == 2 ? PendingErr : PendingOut, bytes, error)) {
        return Failure(error);
    }
    return Outcome::Done();
}

Expected<size_t> ReadStandardInput(char* buffer, size_t size) {
    ThrowIfInterrupted();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // No input at all reads as an empty one.
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return size_t{0};
    if (IsConsole(input)) {
        size_t got = 0;
        int error = 0;
        if (!ReadConsoleText(input, buffer, size, got, error)) return Failure(error);
        return got;
    }
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    if (!ReadFile(input, buffer, want, &read, nullptr)) {
        ThrowIfInterrupted();
        // The writer of a pipe closing its end is the input's end.
        const DWORD failure = GetLastError();
        if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return size_t{0};
        return Failure(ErrnoFromWindowsError(failure));
    }
    return size_t{read};
}

std::optional<Expected<int>> OpenSpecialFile(const std::string& path) {
    // Opening changes nothing: a plain file found here is closed again and replaced whole.
    HANDLE handle =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        CloseHandle(handle);
        return std::nullopt;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
    if (descriptor < 0) {
        const int error = errno;
        CloseHandle(handle);
        return Expected<int>(Failure(error));
    }
    return Expected<int>(descriptor);
}

Outcome WriteDescriptor(int descriptor, std::string_view bytes) {
    static std::string pending;
    int error = 0;
    if (!WriteHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), pending, bytes, error)) {
        return Failure(error);
    }
    return Outcome::Done();
}

Outcome CloseDescriptor(int descriptor) {
    if (_close(descriptor) == 0) return Outcome::Done();
    return Failure(errno);
}

}  // namespace quillmere
