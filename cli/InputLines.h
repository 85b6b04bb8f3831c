#pragma once

#include <string>

namespace quillmere {

// The lines of standard input, read as they come. A line ends at "\n" (a "\r" before it is
// dropped) or at the end of the input. A failure to read throws std::runtime_error with
// "cannot read standard input: reason".
class InputLines final {
public:
    InputLines() = default;

    // The next line into `line`; false at the end of the input.
    bool Next(std::string& line);

    // Whether the next line has still to come from the input, so that Next may wait for it.
    bool Waiting() const;

private:
    bool Fill();

    std::string FBuffer;
    size_t FStart = 0;
    bool FEnded = false;
};

}  // namespace quillmere
