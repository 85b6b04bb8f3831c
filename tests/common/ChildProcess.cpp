/*
 * POSIX runner for a child process whose standard input is a pipe the test writes into, with its
 * output and errors sent to files. Write pushes bytes into the pipe, and Wait closes it before
 * reaping the child. The destructor kills a child that was never waited for.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace quillmere::test {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const std::filesystem::path& out,
                           const std::filesystem::path& err) {
    // A child that stops reading must fail the test's write, not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    // O_CLOEXEC keeps both pipe ends out of the child except the copy put on descriptor 0. If the
    // child held the write end, it would never see end of input.
    if (pipe2(input, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    FStarted = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the read end, so once the child exits, writes fail instead of blocking.
    close(input[0]);
    if (!FStarted) {
        close(input[1]);
        return;
    }
    FProcess = pid;
    FInput = input[1];
}

ChildProcess::~ChildProcess() {
    if (FStarted && !FWaited) kill(static_cast<pid_t>(FProcess), SIGKILL);
    if (FStarted) Wait();
}

bool ChildProcess::Write(std::string_view bytes) {
    while (!bytes.empty() && FInput >= 0) {
        const ssize_t written = write(static_cast<int>(FInput), bytes.data(), bytes.size());
        // With SIGPIPE ignored, a closed pipe makes write fail and return false. Partial writes
        // loop until every byte is written.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return bytes.empty();
}

void ChildProcess::CloseInput() {
    if (FInput >= 0) close(static_cast<int>(FInput));
    FInput = -1;
}

int ChildProcess::Wait() {
    // Input is closed first so a child that reads to end of input can finish; otherwise waitpid
    // could block forever.
    CloseInput();
    if (!FStarted || FWaited) return FStatus;
    int status = 0;
    // A child ended by a signal leaves FStatus at its earlier value.
    if (waitpid(static_cast<pid_t>(FProcess), &status, 0) == static_cast<pid_t>(FProcess) &&
        WIFEXITED(status)) {
        FStatus = WEXITSTATUS(status);
    }
    FWaited = true;
    return FStatus;
}

}  // namespace quillmere::test
