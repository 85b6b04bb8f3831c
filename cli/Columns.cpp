/*
 * Measures UTF-8 text and single characters in terminal columns with libunistring's width
 * functions under a fixed UTF-8 encoding, and finds the terminal's width: the console's own report
 * first, then the COLUMNS variable, then 80.
 */
#include "Columns.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <uniwidth.h>

#include "Console.h"

namespace quillmere {

namespace {

// Widths as a UTF-8 terminal shows them: characters of ambiguous width count as narrow.
constexpr const char* Encoding = "UTF-8";

constexpr int FallbackColumns = 80;

}  // namespace

size_t DisplayWidth(std::string_view utf8) {
    const int width =
        u8_width(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), Encoding);
    // A negative result from the library counts as zero columns.
    return width > 0 ? static_cast<size_t>(width) : 0;
}

int CharacterWidth(char32_t character) {
    const int width = uc_width(character, Encoding);
    return width > 0 ? width : 0;
}

int TerminalColumns() {
    if (const std::optional<int> width = TerminalWidth()) return *width;
    if (const char* columns = std::getenv("COLUMNS")) {
        int value = 0;
        const char* end = columns + std::strlen(columns);
        auto [stop, error] = std::from_chars(columns, end, value);
        // COLUMNS counts only when all of it is a positive whole number: "120" gives 120, while
        // "120x", "" or "0" fall through to 80.
        if (error == std::errc() && stop == end && value > 0) return value;
    }
    return FallbackColumns;
}

}  // namespace quillmere
