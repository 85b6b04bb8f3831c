#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// A place in a text of lines: a line, and a byte offset into its UTF-8 text at the start of a
// character (or at its end).
struct TextPlace {
    std::ptrdiff_t Line = 0;
    std::ptrdiff_t Column = 0;

    friend auto operator<=>(const TextPlace&, const TextPlace&) = default;
};

// How wide a line's text is: the advance of every character, and the distance between tab
// stops. Summing advances is how the editor lays a line out (it never shapes picture text).
struct LineMeasure {
    std::function<double(char32_t)> Advance;
    double TabStop = 80;
    // The advances of the ASCII characters, where known: looked up without a call.
    std::shared_ptr<const std::array<double, 128>> Ascii = {};

    // The x after `text` when it starts at x.
    double Width(std::string_view text, double x = 0) const;
    // The x after one character that starts at x.
    double After(char32_t c, double x) const;
};

// The character of valid UTF-8 at the start of `text` (not empty), and its length.
struct CharacterAt {
    char32_t Code;
    std::size_t Length;
};
CharacterAt FirstCharacter(std::string_view text);
// The start of the character that ends at `end` of `text` (end > 0).
std::size_t PreviousCharacterStart(std::string_view text, std::size_t end);

// The text of the editor, as compact as picture text allows: a picture's text as it was made,
// kept in one piece, with each line a reference into it; a line once edited keeps its own text.
// The widest line is known from a count of lines by width, so that an edit costs by the lines
// it changes, never by the whole. The text is always valid UTF-8; the lines are what lies
// between line breaks, so a text ending in a line break ends in an empty line.
class PictureLines final {
public:
    PictureLines();  // one empty line
    PictureLines(PictureLines&&) noexcept;
    PictureLines& operator=(PictureLines&&) noexcept;
    ~PictureLines();

    // Takes a whole text (valid UTF-8) and measures its lines; nothing when `stop` was set on
    // the way. Runs on any thread, as long as `measure` does.
    static std::unique_ptr<PictureLines> FromText(std::string text, const LineMeasure& measure,
                                                  std::stop_token stop = {});

    std::ptrdiff_t LineCount() const { return static_cast<std::ptrdiff_t>(FLines.size()); }
    std::string_view Line(std::ptrdiff_t line) const;
    double Width(std::ptrdiff_t line) const { return FLines[static_cast<std::size_t>(line)].Width; }
    double Widest() const;
    // Bytes of the whole text, line breaks included.
    std::uint64_t Bytes() const { return FBytes; }
    TextPlace End() const;

    // Replaces the text between two places (from <= to) with `text` (valid UTF-8, any line
    // breaks in it start new lines); returns the place after the text put in.
    TextPlace Replace(TextPlace from, TextPlace to, std::string_view text,
                      const LineMeasure& measure);

    // The text between two places, line breaks as "\n"; `sink` takes it a piece at a time.
    void Read(TextPlace from, TextPlace to,
              const std::function<void(std::string_view)>& sink) const;
    std::string Text(TextPlace from, TextPlace to) const;

    // The text between two places where it still lies in one piece as it was made (no line has
    // been edited): the text as made, shared, and where the stretch lies in it.
    struct Stretch {
        std::shared_ptr<const std::string> Text;
        std::size_t Begin = 0;
        std::size_t End = 0;
    };
    std::optional<Stretch> MadeStretch(TextPlace from, TextPlace to) const;

    // Measures every line again (the font changed).
    void Remeasure(const LineMeasure& measure);

    // The nearest place at a character's start at or before `place`, within the text.
    TextPlace Clamped(TextPlace place) const;

private:
    struct LineRef {
        std::uint64_t Start = 0;  // into FMade, or the index in FOwned when Owned
        std::uint32_t Size = 0;
        bool Owned = false;
        double Width = 0;
    };

    void Count(double width, int change);
    void SetLine(std::size_t index, std::string text, const LineMeasure& measure);
    void Release(LineRef& line);
    void DropMadeWhenUnused();

    // The text as it was made, which unedited lines refer to; shared with what copies it.
    std::shared_ptr<const std::string> FMade;
    std::size_t FMadeLines = 0;  // lines that still refer to FMade
    std::vector<LineRef> FLines;
    std::vector<std::string> FOwned;  // the texts of edited lines
    std::vector<std::size_t> FFreeOwned;
    std::map<double, std::ptrdiff_t> FWidths;  // how many lines have each width
    std::uint64_t FBytes = 0;
};

}  // namespace quillmere
