/*
 * Drops the one-byte markers that wrap a stored fill text.
 */
#include "AppOptions.h"

namespace quillmere {

std::string UnwrapFillText(std::string_view stored) {
    if (stored.size() < 3) return {};
    return std::string(stored.substr(1, stored.size() - 2));
}

}  // namespace quillmere
