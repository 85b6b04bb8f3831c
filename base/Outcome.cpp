/*
 * Renders failures as text for a reader: an Outcome's message with strerror's reason, and a
 * captured exception's words chosen by its type.
 */
#include "Outcome.h"

#include <cstring>
#include <new>

namespace quillmere {

std::string Outcome::Explained() const {
    if (Error == 0) return Message;
    return Message + " (" + std::strerror(Error) + ")";
}

std::string FailureText(const std::exception_ptr& failure, std::string_view outOfMemory,
                        std::string_view unknown) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return std::string(outOfMemory);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string(unknown);
    }
}

}  // namespace quillmere
