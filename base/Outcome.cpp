#include "Outcome.h"

#include <cstring>

namespace quillmere {

std::string Outcome::Explained() const {
    if (Error == 0) return Message;
    return Message + " (" + std::strerror(Error) + ")";
}

}  // namespace quillmere
