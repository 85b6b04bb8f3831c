/*
 * Starts the child with CreateProcessW, giving it an inheritable pipe's read end as standard input
 * and two freshly truncated files as its output and errors. The constructor then closes its own
 * copies of what the child inherited, and keeps only the process handle and the pipe's write end,
 * stored as integers in FProcess and FInput with -1 for none. Wait always closes the input before
 * it waits, so a child that reads to the end can finish. The destructor kills a child nobody
 * waited for, then waits and closes the handle.
 */
#include "ChildProcess.h"

#include <windows.h>

#include "WindowsSystem.h"

namespace quillmere::test {
namespace {

// One argument as the child's CommandLineToArgvW gives it back: quoted where it holds a blank
// or a quote or is empty, backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& arg) {
    // An argument with no blank or quote passes unchanged; an empty one still gets quotes, so that
    // it survives as an empty argument.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes only count when a quote follows: for a\"b the one backslash becomes three
        // before the escaped quote, giving "a\\\"b"; elsewhere they are copied as they came.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

HANDLE FileForChild(const std::filesystem::path& path) {
    // The handles must be inheritable so that CreateProcessW, called with inheritance on, hands
    // them to the child.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// HANDLE values travel through the header's long long fields, which keeps the header free of
// windows.h.
HANDLE Handle(long long value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }
long long Value(HANDLE handle) {
    return static_cast<long long>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const std::filesystem::path& out,
                           const std::filesystem::path& err) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) return;
    // The test's end stays with the test: the child sees the end of its input when it closes.
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    HANDLE outFile = FileForChild(out);
    HANDLE errFile = FileForChild(err);
    std::wstring commandLine = Quoted(program.wstring());
    for (const std::string& arg : args) commandLine += L" " + Quoted(WideFromUtf8(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    // The && chain means CreateProcessW runs only when both files opened.
    FStarted = outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE &&
               CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              0, nullptr, nullptr, &startup, &process);
    // The child holds its own copies now; once the test's copy of the read end is closed, writes
    // fail when the child closes its input.
    CloseHandle(read);
    if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
    if (errFile != INVALID_HANDLE_VALUE) CloseHandle(errFile);
    if (!FStarted) {
        CloseHandle(write);
        return;
    }
    CloseHandle(process.hThread);
    FProcess = Value(process.hProcess);
    FInput = Value(write);
}

ChildProcess::~ChildProcess() {
    // Terminating sets exit code 1, which the following Wait then returns as the status.
    if (FStarted && !FWaited) TerminateProcess(Handle(FProcess), 1);
    if (FStarted) {
        Wait();
        CloseHandle(Handle(FProcess));
    }
}

bool ChildProcess::Write(std::string_view bytes) {
    while (!bytes.empty() && FInput >= 0) {
        DWORD written = 0;
        // At most 1 MiB per WriteFile call, so the count fits a DWORD; the loop picks up whatever
        // a short write left.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(Handle(FInput), bytes.data(), piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    // Empty input gives true; input left over after CloseInput gives false.
    return bytes.empty();
}

void ChildProcess::CloseInput() {
    if (FInput >= 0) CloseHandle(Handle(FInput));
    FInput = -1;
}

int ChildProcess::Wait() {
    CloseInput();
    if (!FStarted || FWaited) return FStatus;
    DWORD code = 0;
    if (WaitForSingleObject(Handle(FProcess), INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(Handle(FProcess), &code)) {
        // Exit codes above INT_MAX, such as crash codes, come out negative; a failed wait leaves
        // -1.
        FStatus = static_cast<int>(code);
    }
    FWaited = true;
    return FStatus;
}

}  // namespace quillmere::test
