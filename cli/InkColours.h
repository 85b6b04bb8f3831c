#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

struct Rgb {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;

    bool operator==(const Rgb&) const = default;
};

// A CSS colour name (any case) or #rrggbb; nothing for anything else.
std::optional<Rgb> ParseColour(std::string_view text);

// Colours separated by commas; nothing when one of them is not a colour.
std::optional<std::vector<Rgb>> ParseColourList(std::string_view text);

// The colours of the ink: one colour, or a gradient whose colours stand evenly spaced from the
// picture's first column to its last, blended in between.
class InkColours final {
public:
    explicit InkColours(std::vector<Rgb> stops);

    // The colour at a place from 0 (the first column) to 1 (the last).
    Rgb At(double position) const;
    bool IsGradient() const { return FStops.size() > 1; }

private:
    std::vector<Rgb> FStops;
};

}  // namespace quillmere
