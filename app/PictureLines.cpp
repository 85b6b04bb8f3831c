/*
 * Holds a picture's text as UTF-8 lines and measures their widths. A text from FromText stays in
 * one shared string, and each line is a view into it. A line that is edited becomes its own string
 * in a pool of slots, and the shared string is freed once no line points into it. Each line's
 * width is counted in a map from width to line count, so Widest reads the largest key without a
 * scan. Replace edits the lines, Read and Text copy a range out, and MadeStretch hands out the
 * shared string while nothing has been edited.
 */
#include "PictureLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillmere {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Lines are checked for a stop request this often while a text is measured.
constexpr std::size_t StopCheckBytes = std::size_t{1} << 20;

}  // namespace

// Decodes the UTF-8 character at the start of a non-empty text. The lead byte gives the length,
// which is cut to what the text holds. For example, C3 A9 has length 2: its code starts as 0xC3 &
// 0x1F = 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
CharacterAt FirstCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size());
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return {code, length};
}

// Steps back from the byte before end over continuation bytes, stopping at 0; end must be above 0.
std::size_t PreviousCharacterStart(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && IsContinuation(text[start])) --start;
    return start;
}

double LineMeasure::After(char32_t c, double x) const {
    // A tab moves to the next multiple of the tab stop, and a full stop even from a stop. With a
    // stop of 80, x = 100 gives 160 and x = 160 gives 240.
    if (c == U'\t') {
        const double tab = TabStop > 0 ? TabStop : 80;
        return (std::floor(x / tab) + 1) * tab;
    }
    return x + (Ascii && c < 128 ? (*Ascii)[c] : Advance(c));
}

// Tabs are taken one by one because their advance depends on x. A run of identical characters is
// added as one advance times its count, so "###" with an advance of 7 adds 21.
double LineMeasure::Width(std::string_view text, double x) const {
    std::size_t i = 0;
    while (i < text.size()) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        if (c.Code == U'\t') {
            x = After(c.Code, x);
            i += c.Length;
            continue;
        }
        // Picture text comes in runs of one character: a run costs one multiplication.
        std::size_t end = i + c.Length;
        std::size_t count = 1;
        if (c.Length == 1) {
            while (end < text.size() && text[end] == text[i]) ++end;
            count = end - i;
        } else {
            // A multi-byte character repeats only when its whole encoding, compared byte for byte,
            // comes again.
            while (end + c.Length <= text.size() &&
                   std::memcmp(text.data() + end, text.data() + i, c.Length) == 0) {
                end += c.Length;
                ++count;
            }
        }
        const double advance = Ascii && c.Code < 128 ? (*Ascii)[c.Code] : Advance(c.Code);
        x += advance * static_cast<double>(count);
        i = end;
    }
    return x;
}

// An empty text is one empty line of width 0. That line is counted as one of the made text's
// lines, so MadeStretch works before any edit.
PictureLines::PictureLines() : FMade(std::make_shared<const std::string>()), FMadeLines(1) {
    FLines.push_back({});
    Count(0, 1);
}

PictureLines::PictureLines(PictureLines&&) noexcept = default;
PictureLines& PictureLines::operator=(PictureLines&&) noexcept = default;
PictureLines::~PictureLines() = default;

std::unique_ptr<PictureLines> PictureLines::FromText(std::string text, const LineMeasure& measure,
                                                     std::stop_token stop) {
    auto lines = std::make_unique<PictureLines>();
    lines->FLines.clear();
    lines->FWidths.clear();
    lines->FMade = std::make_shared<const std::string>(std::move(text));
    const std::string_view made = *lines->FMade;
    // One line per '\n', plus one more, so a text that ends in '\n' ends in an empty line.
    lines->FLines.reserve(static_cast<std::size_t>(std::count(made.begin(), made.end(), '\n')) + 1);
    // Lines of one picture mostly share a width: they are counted together.
    double width = -1;
    std::ptrdiff_t same = 0;
    std::size_t checked = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(made.find('\n', start), made.size());
        LineRef line;
        line.Start = start;
        line.Size = static_cast<std::uint32_t>(end - start);
        line.Width = measure.Width(made.substr(start, end - start));
        // Equal widths in a row are summed before the map is touched. For "ab\nab\nc", the map
        // gets 2 for the width of "ab" and then 1 for the width of "c".
        if (line.Width != width) {
            if (same > 0) lines->FWidths[width] += same;
            width = line.Width;
            same = 0;
        }
        ++same;
        lines->FLines.push_back(line);
        if (end >= made.size()) break;
        start = end + 1;
        // The stop request is read about once per 2^20 bytes. A stopped measure returns null and
        // the partly built lines are dropped.
        if (start - checked >= StopCheckBytes) {
            if (stop.stop_requested()) return nullptr;
            checked = start;
        }
    }
    lines->FWidths[width] += same;
    lines->FMadeLines = lines->FLines.size();
    lines->FBytes = made.size();
    return lines;
}

std::string_view PictureLines::Line(std::ptrdiff_t line) const {
    const LineRef& ref = FLines[static_cast<std::size_t>(line)];
    // For an owned line, Start is its slot in FOwned and not an offset into the made text.
    if (ref.Owned) return FOwned[ref.Start];
    return std::string_view(*FMade).substr(ref.Start, ref.Size);
}

double PictureLines::Widest() const { return FWidths.empty() ? 0 : FWidths.rbegin()->first; }

TextPlace PictureLines::End() const {
    return {LineCount() - 1, static_cast<std::ptrdiff_t>(Line(LineCount() - 1).size())};
}

// A width whose count drops to zero is erased, so Widest gives only widths that some line still
// has.
void PictureLines::Count(double width, int change) {
    auto [entry, added] = FWidths.try_emplace(width, 0);
    entry->second += change;
    if (entry->second <= 0) FWidths.erase(entry);
}

void PictureLines::Release(LineRef& line) {
    if (line.Owned) {
        // Swapping with an empty string frees the slot's storage, and the slot is kept for the
        // next SetLine.
        std::string().swap(FOwned[line.Start]);
        FFreeOwned.push_back(line.Start);
    } else {
        --FMadeLines;
    }
    Count(line.Width, -1);
    line = {};
}

void PictureLines::DropMadeWhenUnused() {
    // Stretches handed out by MadeStretch share the made text and keep it alive after this reset.
    if (FMadeLines == 0) FMade.reset();
}

void PictureLines::SetLine(std::size_t index, std::string text, const LineMeasure& measure) {
    LineRef& line = FLines[index];
    line.Width = measure.Width(text);
    Count(line.Width, 1);
    line.Owned = true;
    line.Size = 0;
    if (!FFreeOwned.empty()) {
        line.Start = FFreeOwned.back();
        FFreeOwned.pop_back();
        FOwned[line.Start] = std::move(text);
    } else {
        line.Start = FOwned.size();
        FOwned.push_back(std::move(text));
    }
}

TextPlace PictureLines::Replace(TextPlace from, TextPlace to, std::string_view text,
                                const LineMeasure& measure) {
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    const auto first = static_cast<std::size_t>(from.Line);
    const auto last = static_cast<std::size_t>(to.Line);
    // The columns' difference plus each whole line from first up to last, with its break. From
    // (0,2) to (1,1) across a first line of 5 bytes gives -1 + 6 = 5 bytes.
    const std::size_t removedBytes = static_cast<std::size_t>(to.Column - from.Column) + [&] {
        std::size_t between = 0;
        for (std::size_t i = first; i < last; ++i)
            between += Line(static_cast<std::ptrdiff_t>(i)).size() + 1;
        return between;
    }();
    FBytes = FBytes - removedBytes + text.size();

    // Typing within an edited line changes it in place, and its width by what changed, where
    // no tab makes a width depend on what stands before.
    if (first == last && FLines[first].Owned && text.find('\n') == std::string_view::npos) {
        LineRef& line = FLines[first];
        std::string& owned = FOwned[line.Start];
        const auto column = static_cast<std::size_t>(from.Column);
        const std::size_t removed = static_cast<std::size_t>(to.Column - from.Column);
        double width;
        // Without tabs each character's advance is fixed, so the width is adjusted by the removed
        // and added parts alone. With a tab the whole line is measured again.
        if (owned.find('\t') == std::string::npos && text.find('\t') == std::string_view::npos) {
            width = line.Width - measure.Width(std::string_view(owned).substr(column, removed)) +
                    measure.Width(text);
            owned.replace(column, removed, text);
        } else {
            owned.replace(column, removed, text);
            width = measure.Width(owned);
        }
        Count(line.Width, -1);
        line.Width = width;
        Count(width, 1);
        return {from.Line, static_cast<std::ptrdiff_t>(column + text.size())};
    }

    // The pieces of the text between its line breaks, the first joined to what stands before
    // `from` and the last to what stands after `to`.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        if (end >= text.size()) break;
        start = end + 1;
    }
    // The end column is taken before the tail of the `to` line is appended.
    const std::size_t lastPieceSize = pieces.back().size();
    // The head and tail are copied before Release below empties any owned line they come from.
    pieces.front().insert(0, Line(from.Line).substr(0, static_cast<std::size_t>(from.Column)));
    pieces.back().append(Line(to.Line).substr(static_cast<std::size_t>(to.Column)));

    for (std::size_t i = first; i <= last; ++i) Release(FLines[i]);
    const std::size_t removedLines = last - first + 1;
    // Lines are inserted or erased so that first to first + pieces.size() - 1 hold exactly the new
    // pieces. Replacing across 3 lines with text that has no break erases 2 lines.
    if (pieces.size() > removedLines) {
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(last + 1),
                      pieces.size() - removedLines, LineRef{});
    } else if (pieces.size() < removedLines) {
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(first + pieces.size()),
                     FLines.begin() + static_cast<std::ptrdiff_t>(last + 1));
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        SetLine(first + i, std::move(pieces[i]), measure);
    DropMadeWhenUnused();
    const std::ptrdiff_t endLine = from.Line + static_cast<std::ptrdiff_t>(pieces.size()) - 1;
    // With a single piece, the head of the `from` line was prefixed to it, so the end column
    // counts from from.Column.
    const std::ptrdiff_t endColumn = pieces.size() == 1
                                         ? from.Column + static_cast<std::ptrdiff_t>(lastPieceSize)
                                         : static_cast<std::ptrdiff_t>(lastPieceSize);
    return {endLine, endColumn};
}

std::optional<PictureLines::Stretch> PictureLines::MadeStretch(TextPlace from, TextPlace to) const {
    // Applies only while no line is owned and the made text is still held. Every line that Replace
    // edits becomes owned.
    if (FMadeLines != FLines.size() || !FMade) return std::nullopt;
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    // Unedited, the lines lie in order in the text as made.
    return Stretch{FMade,
                   static_cast<std::size_t>(FLines[static_cast<std::size_t>(from.Line)].Start) +
                       static_cast<std::size_t>(from.Column),
                   static_cast<std::size_t>(FLines[static_cast<std::size_t>(to.Line)].Start) +
                       static_cast<std::size_t>(to.Column)};
}

void PictureLines::Read(TextPlace from, TextPlace to,
                        const std::function<void(std::string_view)>& sink) const {
    if (const std::optional<Stretch> stretch = MadeStretch(from, to)) {
        sink(
            std::string_view(*stretch->Text).substr(stretch->Begin, stretch->End - stretch->Begin));
        return;
    }
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    for (std::ptrdiff_t line = from.Line; line <= to.Line; ++line) {
        std::string_view text = Line(line);
        // The end is cut before the start, so on a single line to.Column still counts from the
        // line's own start.
        if (line == to.Line) text = text.substr(0, static_cast<std::size_t>(to.Column));
        if (line == from.Line) text = text.substr(static_cast<std::size_t>(from.Column));
        if (!text.empty()) sink(text);
        // A break is sent between lines even when a line's part is empty.
        if (line != to.Line) sink("\n");
    }
}

std::string PictureLines::Text(TextPlace from, TextPlace to) const {
    std::string text;
    Read(from, to, [&text](std::string_view piece) { text += piece; });
    return text;
}

// Rebuilds every width and the width map from scratch, for a measure whose advances differ from
// the last one.
void PictureLines::Remeasure(const LineMeasure& measure) {
    FWidths.clear();
    for (std::ptrdiff_t i = 0; i < LineCount(); ++i) {
        LineRef& line = FLines[static_cast<std::size_t>(i)];
        line.Width = measure.Width(Line(i));
        Count(line.Width, 1);
    }
}

TextPlace PictureLines::Clamped(TextPlace place) const {
    place.Line = std::clamp<std::ptrdiff_t>(place.Line, 0, LineCount() - 1);
    const std::string_view line = Line(place.Line);
    place.Column =
        std::clamp<std::ptrdiff_t>(place.Column, 0, static_cast<std::ptrdiff_t>(line.size()));
    // A column inside a multi-byte character moves back to its first byte. In "é", column 1
    // becomes 0.
    while (place.Column > 0 && place.Column < static_cast<std::ptrdiff_t>(line.size()) &&
           IsContinuation(line[static_cast<std::size_t>(place.Column)])) {
        --place.Column;
    }
    return place;
}

}  // namespace quillmere
