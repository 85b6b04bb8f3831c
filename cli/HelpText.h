#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// The most picture text quillmere-cli draws unless --max-output says otherwise: one gibibyte.
inline constexpr uint64_t DefaultMaxOutput = uint64_t{1} << 30;

// quillmere-cli --help, with the defaults the tool starts from filled in.
std::string HelpText();

}  // namespace quillmere
