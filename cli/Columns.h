#pragma once

#include <cstddef>
#include <string_view>

namespace quillmere {

// How many terminal columns UTF-8 text takes, by the Unicode character data (East Asian wide
// and full-width characters take two, combining marks none), the same in every locale.
// Control characters count as none and a byte that starts no character as one.
size_t DisplayWidth(std::string_view utf8);

// The columns of one character, as DisplayWidth counts them.
int CharacterWidth(char32_t character);

// The width of the terminal the program runs in: standard output's, else standard error's or
// standard input's; where none is a terminal, the COLUMNS variable, else 80.
int TerminalColumns();

}  // namespace quillmere
