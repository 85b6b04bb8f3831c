#pragma once

// The tool drawing from standard input while its font file is cut short under it, run the same
// way on every system.

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace quillmere::test {

struct FontCutRun {
    std::string First;  // the pictures of "A" and of the second line, drawn before the cut
    std::string Second;
    bool FirstInTime = false;  // the picture of the first line came out within ten seconds
    std::error_code Cut;       // why the file could not be cut, where it could not
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Draws "A" and `second` with `tool` and `args` first, each a run of its own. Then runs `tool`
// with `args` and gives it the line "A"; once its picture is out, cuts `font` to nothing in
// place, as a copy over it begins, gives it `second` as a line and ends its input. Output and
// errors are kept in `folder`.
inline FontCutRun RunCuttingTheFont(const std::filesystem::path& tool,
                                    const std::vector<std::string>& args,
                                    const std::filesystem::path& font, const std::string& second,
                                    const std::filesystem::path& folder) {
    const auto drawn = [&](const std::string& text) {
        std::vector<std::string> all = args;
        all.push_back(text);
        return RunChild(tool, all, "", folder).Out;
    };
    FontCutRun run;
    run.First = drawn("A");
    run.Second = drawn(second);
    const size_t firstBytes = run.First.size();
    const std::filesystem::path out = folder / "cut-stdout";
    const std::filesystem::path err = folder / "cut-stderr";
    {
        ChildProcess child(tool, args, out, err);
        if (!child.Started()) return run;
        child.Write("A\n");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(run.FirstInTime = ReadAll(out).size() >= firstBytes) &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::filesystem::resize_file(font, 0, run.Cut);
        child.Write(second + "\n");
        run.Status = child.Wait();
    }
    run.Out = ReadAll(out);
    run.Err = ReadAll(err);
    return run;
}

}  // namespace quillmere::test
