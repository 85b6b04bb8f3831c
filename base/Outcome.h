#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

// How an operation on something outside the program came out: done, or a message that says what
// failed, and the system's error number where the system gave the reason.
struct [[nodiscard]] Outcome {
    bool Ok = true;
    std::string Message;  // what failed; empty when Ok
    int Error = 0;        // errno of the failure, 0 where the system gave none

    static Outcome Done() { return {}; }
    static Outcome Failed(std::string message, int error = 0) {
        return {false, std::move(message), error};
    }

    // The message with the system's reason after it, "Unable to write to /x (No space left on
    // device)"; the message alone where there is no reason.
    std::string Explained() const;
};

// What a failure thrown as an exception says: its own words (what()), `outOfMemory` for running
// out of memory, whose own words are worth nothing to a reader, and `unknown` for anything thrown
// that is no std::exception.
std::string FailureText(const std::exception_ptr& failure, std::string_view outOfMemory,
                        std::string_view unknown);

}  // namespace quillmere
