#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

// How an operation on something outside the program came out: done, or failed, of a kind a caller
// may treat apart, with a message that says what failed and the system's error number where the
// system gave the reason.
struct [[nodiscard]] Outcome {
    enum class Kind {
        Done,
        Failed,          // the message tells what
        Stopped,         // asked to stop before it was done
        HostNotFound,    // the host of an address has no address itself
        ServerAnswered,  // a server answered with another status than success: Code
    };

    Kind Status = Kind::Done;
    std::string Message;  // what failed; empty when done
    int Error = 0;        // errno of the failure, 0 where the system gave none
    long Code = 0;        // the server's status, for ServerAnswered

    bool Ok() const { return Status == Kind::Done; }

    static Outcome Done() { return {}; }
    static Outcome Failed(std::string message, int error = 0) {
        return {Kind::Failed, std::move(message), error};
    }
    static Outcome Of(Kind status, std::string message, int error = 0, long code = 0) {
        return {status, std::move(message), error, code};
    }

    // The message with the system's reason after it, "Unable to write to /x (No space left on
    // device)"; the message alone where there is no reason.
    std::string Explained() const;
};

// A value, or the Outcome of the failure that kept it from being had (which is never done).
template <typename T>
class [[nodiscard]] Expected {
public:
    Expected(T value) : FValue(std::move(value)) {}
    Expected(Outcome failure) : FFailure(std::move(failure)) {}

    bool Ok() const { return FValue.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& operator*() { return *FValue; }
    const T& operator*() const { return *FValue; }
    T* operator->() { return &*FValue; }
    const T* operator->() const { return &*FValue; }
    T value_or(T fallback) const { return FValue.value_or(std::move(fallback)); }
    // Why there is no value; Done where there is one.
    const Outcome& Failure() const { return FFailure; }

    bool operator==(const T& value) const { return FValue == value; }
    bool operator==(std::nullopt_t) const { return !FValue; }

private:
    std::optional<T> FValue;
    Outcome FFailure;
};

// What a failure thrown as an exception says: its own words (what()), `outOfMemory` for running
// out of memory, whose own words are worth nothing to a reader, and `unknown` for anything thrown
// that is no std::exception.
std::string FailureText(const std::exception_ptr& failure, std::string_view outOfMemory,
                        std::string_view unknown);

}  // namespace quillmere
