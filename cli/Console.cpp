#include "Console.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

int BrokenPipeStatus() { return 128 + SIGPIPE; }

int InterruptedStatus() { return 128 + SIGINT; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// A terminal's Ctrl+C ends the tool through SIGINT as it ends any other.
void PrepareConsole() {}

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
