#include "InputLines.h"

#include <cstring>
#include <stdexcept>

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
    FBuffer.resize(old + ReadBytes);
    size_t got = 0;
    if (int error = 0; !ReadStandardInput(FBuffer.data() + old, ReadBytes, got, error)) {
        FBuffer.resize(old);
        throw std::runtime_error(std::string("cannot read standard input: ") +
                                 std::strerror(error));
    }
    FBuffer.resize(old + got);
    if (got == 0) FEnded = true;
    return got > 0;
}

bool InputLines::Next(std::string& line) {
    size_t searched = FStart;
    for (;;) {
        const size_t end = FBuffer.find('\n', searched);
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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool InputLines::Waiting() const {
    return !FEnded && FBuffer.find('\n', FStart) == std::string::npos;
}

}  // namespace quillmere
