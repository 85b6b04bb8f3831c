#include "OutputFile.h"

#include <cerrno>
#include <cstring>

#include "Console.h"
#include "FileBytes.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// Small pieces are gathered up to this size before they go to the system.
constexpr size_t BufferBytes = 64u << 10;

}  // namespace

OutputFile::OutputFile(const std::string& path) : FName(path.empty() ? "standard output" : path) {
    if (path.empty()) {
        FDescriptor = -1;  // standard output
    } else if (const std::optional<Expected<int>> special = OpenSpecialFile(path)) {
        // Nothing to replace: a device or a named pipe takes the bytes as they come.
        if (!*special) Fail(special->Failure().Error);
        FDescriptor = **special;
        FOwnDescriptor = true;
    } else {
        WithQuitSignalsHeld([&] {
            FReplacement = std::make_unique<FileReplacement>(PathFromUtf8(path));
            FNewFile = Utf8FromPath(FReplacement->NewFilePath());
            if (!FNewFile.empty()) RemoveOnQuit(FNewFile.c_str());
        });
        if (!FReplacement->Ok()) Fail(FReplacement->Error());
    }
    FBuffer.reserve(BufferBytes);
}

OutputFile::~OutputFile() {
    if (FOwnDescriptor) (void)CloseDescriptor(FDescriptor);
    // The new file goes first, so that a quit signal never finds it unnamed.
    FReplacement.reset();
    if (!FNewFile.empty()) RemoveOnQuit(nullptr);
}

void OutputFile::Fail(int error) const {
    if (error == EPIPE) throw BrokenPipe();
    throw std::runtime_error("cannot write to " + FName + ": " + std::strerror(error));
}

void OutputFile::WriteOut(std::string_view bytes) {
    ThrowIfInterrupted();
    if (FReplacement) {
        if (!FReplacement->Write(bytes)) Fail(FReplacement->Error());
        return;
    }
    const Outcome written =
        FDescriptor < 0 ? WriteStandardStream(1, bytes) : WriteDescriptor(FDescriptor, bytes);
    if (!written.Ok()) Fail(written.Error);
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
    ThrowIfInterrupted();
    if (FReplacement) {
        if (!FReplacement->Commit()) Fail(FReplacement->Error());
        RemoveOnQuit(nullptr);  // in place: nothing is left for a quit signal to remove
    } else if (FOwnDescriptor) {
        const int descriptor = FDescriptor;
        FOwnDescriptor = false;
        if (const Outcome closed = CloseDescriptor(descriptor); !closed.Ok()) Fail(closed.Error);
    }
}

}  // namespace quillmere
