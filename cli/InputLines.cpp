#include "InputLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "Console.h"

namespace quillmere {

namespace {

constexpr size_t ReadBytes = 64u << 10;

}  // namespace

bool InputLines::Fill() {
    if (FEnded) return false;
    // What was handed out already goes; the rest moves to the front.
    FBuffer.erase(0, FStart);
    FStart = 0;
    const size_t old = FBuffer.size();
    // A line longer than a read gets room at once for as many bytes as it may have characters:
    // the pages come as the bytes fill them, and a line of one-byte characters is never copied to
    // grow.
    if (FBuffer.capacity() < old + ReadBytes && FLineBound != UINT64_MAX &&
        FBuffer.capacity() < FLineBound) {
        FBuffer.reserve(static_cast<size_t>(FLineBound + 2 * ReadBytes));
    }
    FBuffer.resize(old + ReadBytes);
    const Expected<size_t> read = ReadStandardInput(FBuffer.data() + old, ReadBytes);
    if (!read) {
        FBuffer.resize(old);
        const int error = read.Failure().Error;
        throw std::runtime_error("cannot read standard input: " +
                                 (error == EILSEQ ? "it is no " + InputCharset() +
                                                        " text, the character set of the locale"
                                                  : read.Failure().Message));
    }
    const size_t got = *read;
    FBuffer.resize(old + got);
    if (got == 0) FEnded = true;
    return got > 0;
}

void InputLines::Count(size_t end) {
    for (size_t at = FStart + FCounted; at < end; ++at) {
        // Every byte that is no continuation byte starts a character of its own.
        if ((static_cast<unsigned char>(FBuffer[at]) & 0xC0) != 0x80) ++FCharacters;
    }
    FCounted = end - FStart;
    if (FCounted <= ReadBytes) return;
    // At least as many characters as bytes that start one, and a character takes four at most.
    const uint64_t characters = std::max<uint64_t>(FCharacters, (FCounted + 3) / 4);
    const uint64_t most = FLineBound = FMaxLineCharacters();
    if (characters <= most) return;
    throw std::runtime_error("a line of standard input runs past " + std::to_string(most) +
                             " characters, the most that the bound lets a line take (see "
                             "--max-output)");
}

bool InputLines::Next(std::string& line) {
    size_t searched = FStart;
    for (;;) {
        const size_t end = FBuffer.find('\n', searched);
        Count(end != std::string::npos ? end : FBuffer.size());
        if (end != std::string::npos) {
            line.assign(FBuffer, FStart, end - FStart);
            FStart = end + 1;
            break;
        }
        searched = FBuffer.size() - FStart;  // after Fill, the unread part starts at 0
        if (!Fill()) {
            if (FStart == FBuffer.size()) return false;
            line.assign(FBuffer, FStart, std::string::npos);
            FStart = FBuffer.size();
            break;
        }
    }
    FCounted = 0;
    FCharacters = 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool InputLines::Waiting() const {
    return !FEnded && FBuffer.find('\n', FStart) == std::string::npos;
}

}  // namespace quillmere
