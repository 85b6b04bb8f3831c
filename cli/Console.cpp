#include "Console.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

int BrokenPipeStatus() { return 128 + SIGPIPE; }

int InterruptedStatus() { return 128 + SIGINT; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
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

bool WriteStandardStream(int stream, std::string_view bytes, int& error) {
    return WriteDescriptor(stream == 2 ? STDERR_FILENO : STDOUT_FILENO, bytes, error);
}

bool ReadStandardInput(char* buffer, size_t size, size_t& got, int& error) {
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

std::optional<int> OpenSpecialFile(const std::string& path, int& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    // Nothing to replace: /dev/null, /dev/stdout or a named pipe takes the bytes as they come.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) error = errno;
    return descriptor;
}

bool WriteDescriptor(int descriptor, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool CloseDescriptor(int descriptor, int& error) {
    if (close(descriptor) == 0) return true;
    error = errno;
    return false;
}

}  // namespace quillmere
