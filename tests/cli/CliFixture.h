#pragma once

// The command-line tool run as a real process for the tests of tests/cli (Linux): its arguments,
// its standard streams and its memory, in a folder and environment of the test's own.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace quillmere::test::cli {

namespace fs = std::filesystem;

struct RunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
    long PeakKilobytes = 0;
};

class CliTest : public ::testing::Test {
protected:
    // The test's folder, and the environment the tool runs in, which the test may change
    // further: both are as they were once the test has ended.
    void SetUp() override {
        FEnvironment.Set("FONTCONFIG_FILE", QUILLMERE_TEST_FONTS_CONF);
        // The tool keeps a cache of face lookups; the tests' caches stay in their own folder,
        // which is there already as a user's cache folder is.
        fs::create_directories(FDir / "cache");
        FEnvironment.Set("XDG_CACHE_HOME", (FDir / "cache").string());
    }

    // In a child process: becomes the tool with the arguments.
    [[noreturn]] static void ExecTool(std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>(QUILLMERE_CLI)};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(QUILLMERE_CLI, argv.data());
        _exit(127);
    }

    // Runs the tool with the arguments and the given standard input.
    RunResult Run(std::vector<std::string> args, const std::string& input = "") {
        return RunWith(std::move(args), {.Input = input, .InputPath = {}, .AddressSpace = 0});
    }

    // How the tool's process is set up beyond its arguments.
    struct Setup {
        std::string Input;
        fs::path InputPath;       // read instead of Input when set
        rlim_t AddressSpace = 0;  // a limit on the process's memory when not 0
    };

    RunResult RunWith(std::vector<std::string> args, const Setup& setup) {
        const fs::path out = FDir / "stdout", err = FDir / "stderr";
        fs::path in = setup.InputPath;
        if (in.empty()) {
            in = FDir / "stdin";
            std::ofstream(in, std::ios::binary) << setup.Input;
        }
        const pid_t child = fork();
        if (child == 0) {
            const int inFd = open(in.c_str(), O_RDONLY);
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(inFd, 0), dup2(outFd, 1), dup2(errFd, 2);
            if (setup.AddressSpace != 0) {
                const rlimit limit{setup.AddressSpace, setup.AddressSpace};
                setrlimit(RLIMIT_AS, &limit);
            }
            ExecTool(std::move(args));
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err),
                usage.ru_maxrss};
    }

    // The names in the test's folder but the tool's standard streams and its cache folder.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdin" && name != "stdout" && name != "stderr" && name != "cache") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const TempFolder FFolder;
    const fs::path FDir = FFolder.Path();
    ScopedEnvironment FEnvironment;
};

const std::vector<std::string> Grid = {"--font", "Quillmere Grid", "--size", "10", "--dpi",
                                       "72",     "--blank",        "."};

inline std::vector<std::string> GridArgs(std::initializer_list<std::string> more) {
    std::vector<std::string> args = Grid;
    args.insert(args.end(), more);
    return args;
}

inline std::string Times(size_t count, const std::string& line) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += line + "\n";
    return text;
}

// What a descriptor gives within ten seconds, up to `size` bytes.
inline std::string ReadUpTo(int fd, std::size_t size) {
    std::string got;
    pollfd ready{fd, POLLIN, 0};
    while (got.size() < size && poll(&ready, 1, 10000) == 1) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace quillmere::test::cli
