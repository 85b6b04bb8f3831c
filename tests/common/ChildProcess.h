#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TempFolder.h"

// A program run as a child process of the test, the same on every system (ChildProcess*.cpp):
// its standard input is a pipe the test writes into, its output and its errors go to files.

namespace quillmere::test {

class ChildProcess final {
public:
    // Starts `program` with the arguments (UTF-8). Standard output goes to `out`, errors to `err`.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& out, const std::filesystem::path& err);
    // A child still running is killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return FStarted; }
    // Writes to the child's standard input; false once the child has stopped reading it.
    bool Write(std::string_view bytes);
    void CloseInput();
    // Closes the input and waits for the end: the exit status, or -1 for a death by a signal.
    int Wait();

private:
    bool FStarted = false;
    bool FWaited = false;
    int FStatus = -1;
    // The system's handles: a process id or handle, and the pipe's end the test writes.
    long long FProcess = -1;
    long long FInput = -1;
};

struct ChildResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs `program` to its end with `input` as its standard input (written while the child reads
// it, as much as it takes); its output and errors are kept in `folder` as "stdout" and "stderr".
inline ChildResult RunChild(const std::filesystem::path& program,
                            const std::vector<std::string>& args, std::string_view input,
                            const std::filesystem::path& folder) {
    ChildResult result;
    {
        ChildProcess child(program, args, folder / "stdout", folder / "stderr");
        if (!child.Started()) return result;
        child.Write(input);
        result.Status = child.Wait();
    }
    result.Out = ReadAll(folder / "stdout");
    result.Err = ReadAll(folder / "stderr");
    return result;
}

}  // namespace quillmere::test
