#include "Console.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Utf8.h"

namespace quillmere {

namespace {

// A failure the system reported, with its reason.
Outcome Failure(int error) { return Outcome::Failed(std::strerror(error), error); }

}  // namespace

int BrokenPipeStatus() { return 128 + SIGPIPE; }

int InterruptedStatus() { return 128 + SIGINT; }

namespace {

// The character set the locale names for text, as the C library takes it from LC_ALL, LC_CTYPE
// and LANG; where that locale is not installed, the one its name gives after the ".". Empty
// where the text is UTF-8 as it is: a UTF-8 locale, or the C locale, whose ASCII says nothing
// of the bytes beyond it.
std::string LocaleCharset() {
    std::string charset;
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{}); locale != locale_t{}) {
        charset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    } else {
        std::string name;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        }
        const size_t dot = name.find('.');
        if (dot != std::string::npos) charset = name.substr(dot + 1, name.find('@') - dot - 1);
    }
    std::string plain;
    for (const char c : charset) {
        if (c != '-' && c != '_') {
            plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (plain.empty() || plain == "UTF8" || plain == "ANSIX3.41968" || plain == "ASCII" ||
        plain == "USASCII" || plain == "646") {
        return {};
    }
    return charset;
}

// Text of the locale's character set turned into UTF-8, a piece at a time: a character cut off
// at a piece's end waits for the next.
class LocaleDecoder final {
public:
    explicit LocaleDecoder(const std::string& charset)
        : FCharset(charset), FHandle(iconv_open("UTF-8", charset.c_str())) {}
    ~LocaleDecoder() {
        if (Known()) iconv_close(FHandle);
    }
    LocaleDecoder(const LocaleDecoder&) = delete;
    LocaleDecoder& operator=(const LocaleDecoder&) = delete;

    bool Known() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    const std::string& Charset() const { return FCharset; }

    // Appends `in` decoded to `out`; false at a sequence that is no character, or, at the end,
    // at a character cut off.
    bool Decode(std::string_view in, std::string& out, bool end) {
        FPending.append(in);
        auto* from = FPending.data();
        size_t left = FPending.size();
        while (left > 0) {
            char buffer[16384];
            char* to = buffer;
            size_t room = sizeof buffer;
            const size_t result = iconv(FHandle, &from, &left, &to, &room);
            const int error = errno;
            out.append(buffer, to);
            if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
            if (error == EINVAL && !end) break;  // the rest of a character is still to come
            return false;
        }
        FPending.erase(0, FPending.size() - left);
        return true;
    }

private:
    std::string FCharset;
    iconv_t FHandle;
    std::string FPending;
};

// The decoder of the locale's character set, made once; null where text comes as UTF-8.
LocaleDecoder* InputDecoder() {
    static const std::unique_ptr<LocaleDecoder> decoder = []() -> std::unique_ptr<LocaleDecoder> {
        const std::string charset = LocaleCharset();
        if (charset.empty()) return nullptr;
        return std::make_unique<LocaleDecoder>(charset);
    }();
    return decoder.get();
}

// Standard input's bytes that came before a character they cut off, decoded, not yet handed out.
std::string DecodedInput;

}  // namespace

std::string InputCharset() {
    const LocaleDecoder* decoder = InputDecoder();
    return decoder != nullptr ? decoder->Charset() : "UTF-8";
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    LocaleDecoder* decoder = InputDecoder();
    if (decoder == nullptr) return arguments;
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string text;
        // A character set iconv does not know still takes text that is valid UTF-8 as it is.
        const bool decoded = decoder->Known() ? decoder->Decode(arguments[i], text, true)
                                              : IsValidUtf8(arguments[i]);
        if (!decoded) {
            throw UnreadableArgument("the argument '" + arguments[i] + "' is no " +
                                     decoder->Charset() + " text, the character set of the locale");
        }
        if (decoder->Known()) arguments[i] = std::move(text);
    }
    return arguments;
}

namespace {

constexpr int QuitSignals[] = {SIGINT, SIGHUP, SIGTERM};

// A plain pointer, read and written whole: safe to read in a signal handler.
std::atomic<const char*> RemovedOnQuit{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Takes the named file away, then lets the signal end the tool as it would have: the handler
// was reset as it ran, and the signal raised here waits until the handler returns.
extern "C" void OnQuitSignal(int signal) {
    const int saved = errno;
    if (const char* path = RemovedOnQuit.load()) (void)unlink(path);
    (void)raise(signal);
    errno = saved;
}

sigset_t QuitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : QuitSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

// A terminal's Ctrl+C ends the tool through SIGINT as it ends any other; SIGINT, SIGHUP and
// SIGTERM first remove what RemoveOnQuit names. A signal ignored when the tool started (nohup's
// SIGHUP) stays ignored.
void PrepareConsole() {
    for (const int signal : QuitSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        (void)sigaction(signal, &action, nullptr);
    }
}

void RemoveOnQuit(const char* path) { RemovedOnQuit.store(path); }

void WithQuitSignalsHeld(const std::function<void()>& step) {
    const sigset_t quit = QuitSignalSet();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &quit, &old);
    try {
        step();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ThrowIfInterrupted() {}

std::optional<unsigned> ReadersCodePage() { return std::nullopt; }

std::optional<std::string> InCodePage(unsigned, std::string_view) { return std::nullopt; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

std::optional<int> TerminalWidth() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
        winsize size{};
        if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            return size.ws_col;
        }
    }
    return std::nullopt;
}

Outcome WriteStandardStream(int stream, std::string_view bytes) {
    return WriteDescriptor(stream == 2 ? STDERR_FILENO : STDOUT_FILENO, bytes);
}

namespace {

bool ReadBytes(char* buffer, size_t size, size_t& got, int& error) {
    ssize_t count = 0;
    do {
        count = read(STDIN_FILENO, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        error = errno;
        return false;
    }
    got = static_cast<size_t>(count);
    return true;
}

}  // namespace

Expected<size_t> ReadStandardInput(char* buffer, size_t size) {
    size_t got = 0;
    int error = 0;
    LocaleDecoder* decoder = InputDecoder();
    if (decoder == nullptr) {
        if (!ReadBytes(buffer, size, got, error)) return Failure(error);
        return got;
    }
    // A character grows by half at most as UTF-8 (two bytes of GB18030 to three), so a third of
    // the room is kept for that.
    while (DecodedInput.empty()) {
        std::string bytes(std::max<size_t>(size / 3 * 2, 1), '\0');
        size_t read = 0;
        if (!ReadBytes(bytes.data(), bytes.size(), read, error)) return Failure(error);
        bytes.resize(read);
        const bool decoded =
            decoder->Known() ? decoder->Decode(bytes, DecodedInput, read == 0) : IsValidUtf8(bytes);
        if (!decoded) return Failure(EILSEQ);
        if (!decoder->Known()) DecodedInput = std::move(bytes);
        if (read == 0) break;
    }
    got = std::min(size, DecodedInput.size());
    std::copy_n(DecodedInput.data(), got, buffer);
    DecodedInput.erase(0, got);
    return got;
}

std::optional<Expected<int>> OpenSpecialFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // Nothing to replace: /dev/null, /dev/stdout or a named pipe takes the bytes as they come.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return Expected<int>(Failure(errno));
    return Expected<int>(descriptor);
}

Outcome WriteDescriptor(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Failure(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return Outcome::Done();
}

Outcome CloseDescriptor(int descriptor) {
    if (close(descriptor) == 0) return Outcome::Done();
    return Failure(errno);
}

}  // namespace quillmere
