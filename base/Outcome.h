#pragma once

#include <string>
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

}  // namespace quillmere
