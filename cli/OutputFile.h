#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmere {

class FileReplacement;

// The reader of standard output went away (EPIPE): the tool ends quietly.
struct BrokenPipe final : std::exception {
    const char* what() const noexcept override { return "broken pipe"; }
};

// Where the picture text goes, written as it comes. Standard output, a device or a pipe is
// written straight; a file named with -o is replaced whole, and only by Commit, so a failure
// on the way leaves the old file exactly as it was (reading the same file as input works too).
// Every failure throws std::runtime_error with "cannot write to ...: reason", and BrokenPipe
// when a pipe's reader is gone.
class OutputFile final {
public:
    // An empty path means standard output.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    // Hands everything written so far to the system, so a reader sees it at once.
    void Flush();
    // Flushes, and puts a replaced file in place.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;
    void WriteOut(std::string_view bytes);

    std::string FName;
    int FDescriptor = -1;
    bool FOwnDescriptor = false;
    std::unique_ptr<FileReplacement> FReplacement;
    std::string FNewFile;  // the replacement's new file, which a quit signal removes
    std::string FBuffer;
};

}  // namespace quillmere
