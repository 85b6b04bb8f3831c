#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace quillmere {

// The lines of standard input, read as they come. A line ends at "\n" (a "\r" before it is
// dropped) or at the end of the input. A failure to read throws std::runtime_error with
// "cannot read standard input: reason".
//
// A line is held whole until it ends, so its length is bounded: `maxLineCharacters` tells the
// most characters (as DecodeUtf8 counts them) the next line may have, asked only once a line runs
// past a read's worth of bytes. A longer line, ended or still coming, throws std::runtime_error
// as soon as it is seen, without waiting for the rest of it.
class InputLines final {
public:
    explicit InputLines(std::function<uint64_t()> maxLineCharacters)
        : FMaxLineCharacters(std::move(maxLineCharacters)) {}

    // The next line into `line`; false at the end of the input.
    bool Next(std::string& line);

    // Whether the next line has still to come from the input, so that Next may wait for it.
    bool Waiting() const;

private:
    bool Fill();
    // Counts the line's bytes up to `end`; throws where it is longer than a line may be.
    void Count(size_t end);

    std::function<uint64_t()> FMaxLineCharacters;
    uint64_t FLineBound = UINT64_MAX;  // what FMaxLineCharacters said last
    size_t FCounted = 0;               // the bytes of the line from FStart counted so far
    uint64_t FCharacters = 0;          // the bytes among them that start a character
    std::string FBuffer;
    size_t FStart = 0;
    bool FEnded = false;
};

}  // namespace quillmere
