#include "OutputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileBytes.h"

namespace quillmere {

namespace {

// Small pieces are gathered up to this size before they go to the system.
constexpr size_t BufferBytes = 64u << 10;

// Something other than a plain file or a folder stands at the path: a device, a pipe, a socket.
bool IsSpecialFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : FName(path.empty() ? "standard output" : path) {
    if (path.empty()) {
        FDescriptor = STDOUT_FILENO;
    } else if (IsSpecialFile(path)) {
        // Nothing to replace: /dev/null, /dev/stdout or a named pipe takes the bytes as they come.
        FDescriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (FDescriptor < 0) Fail(errno);
        FOwnDescriptor = true;
    } else {
        FReplacement = std::make_unique<FileReplacement>(path);
        if (!FReplacement->Ok()) Fail(FReplacement->Error());
    }
    FBuffer.reserve(BufferBytes);
}

OutputFile::~OutputFile() {
    if (FOwnDescriptor) close(FDescriptor);
}

void OutputFile::Fail(int error) const {
    if (error == EPIPE) throw BrokenPipe();
    throw std::runtime_error("cannot write to " + FName + ": " + std::strerror(error));
}

void OutputFile::WriteOut(std::string_view bytes) {
    if (FReplacement) {
        if (!FReplacement->Write(bytes)) Fail(FReplacement->Error());
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = write(FDescriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void OutputFile::Write(std::string_view bytes) {
    if (FBuffer.size() + bytes.size() <= BufferBytes) {
        FBuffer.append(bytes);
        return;
    }
    Flush();
    if (bytes.size() >= BufferBytes) {
        WriteOut(bytes);
    } else {
        FBuffer.append(bytes);
    }
}

void OutputFile::Flush() {
    if (FBuffer.empty()) return;
    WriteOut(FBuffer);
    FBuffer.clear();
}

void OutputFile::Commit() {
    Flush();
    if (FReplacement) {
        if (!FReplacement->Commit()) Fail(FReplacement->Error());
    } else if (FOwnDescriptor) {
        const int descriptor = FDescriptor;
        FOwnDescriptor = false;
        if (close(descriptor) != 0) Fail(errno);
    }
}

}  // namespace quillmere
