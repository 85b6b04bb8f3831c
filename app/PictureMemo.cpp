/*
 * Shows and edits a PictureLines text in a QAbstractScrollArea, laying every line out by summing
 * per-character advances from its own caches instead of shaping it, and painting only the
 * characters that fall inside the damaged area. Edits from keys, mouse, clipboard and input
 * methods pass through Apply, which records undo steps, hands the change to PictureLines::Replace,
 * then lets AfterChange renumber the cached line shapes, refit the scroll bars and repaint. The
 * vertical scroll bar counts lines, not pixels, and TopLine turns its value into the line at the
 * top. While ShowPart has put a part in front of a kept former text, HoldOrRefuse holds keys and
 * input method events and refuses edits; ShowWhole or KeepFormer end that state, and ShowWhole
 * replays the held events as one undo group. The measure caches belong to one font: each measuring
 * method first compares FMeasuredFont with font() and drops every cache when they differ.
 */
#include "PictureMemo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace quillmere {

namespace {

// Keys typed while a part is shown that are replayed on the whole text.
constexpr std::size_t MaxHeldKeys = 10000;

// Every StopSpacing-th character of a line in view keeps its x, so that finding the characters
// in view walks at most this many characters before them.
constexpr std::size_t StopSpacing = 256;

// The blank space around the text, as Qt's text documents keep it.
constexpr double Margin = 4;

// Lines in view keep their measures; past this many, the measures of lines out of view go.
constexpr std::size_t MaxShapes = 4096;

// Qt's editor scrolls this many pixels across for a step of the scroll bar's arrows.
constexpr int HorizontalStep = 20;

// Builds a QString from UTF-8 bytes of an explicit length, so a view into the middle of a line
// needs no terminating zero.
QString Qt16(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The texts of Qt's own editors, in the language Qt's translations give them.
QString EditorText(const char* text) {
    // The lookup uses the context of Qt's own text control, so the captions follow whatever Qt
    // translation is loaded; with none, the English text comes back as it is.
    return QCoreApplication::translate("QWidgetTextControl", text);
}

// Only space, tab and the ideographic space U+3000 separate words; every other character,
// punctuation included, counts as part of a word.
bool IsWordCharacter(char32_t c) { return c != U' ' && c != U'\t' && c != 0x3000; }

// The place after `text` put in at `from`.
TextPlace PlaceAfter(TextPlace from, std::string_view text) {
    // Only the last break decides the column: the place lands on the last inserted line, as many
    // bytes in as follow that break. For "ab\ncd" put in at (3,5): one break, so (4,2); for "ab"
    // alone: (3,7).
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        return {from.Line, from.Column + static_cast<std::ptrdiff_t>(text.size())};
    }
    return {from.Line + static_cast<std::ptrdiff_t>(std::count(text.begin(), text.end(), '\n')),
            static_cast<std::ptrdiff_t>(text.size() - lastBreak - 1)};
}

}  // namespace

PictureMemo::PictureMemo(QWidget* parent)
    : QAbstractScrollArea(parent), FLines(std::make_unique<PictureLines>()) {
    // Only the style strategy is set here; the family and size still come from the window.
    QFont strategy;
    // PreferNoShaping asks Qt to draw characters without shaping, so the drawn text matches the
    // sums of advances the editor lays lines out with.
    strategy.setStyleStrategy(QFont::PreferNoShaping);
    setFont(strategy);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without key compression each key press arrives as its own event, so held keys and typing
    // steps see every character.
    setAttribute(Qt::WA_KeyCompression, false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Across, the scroll value is in pixels; down, it is a line index (see TopLine), so one arrow
    // step moves one line.
    horizontalScrollBar()->setSingleStep(HorizontalStep);
    verticalScrollBar()->setSingleStep(1);
    // Fills the advance caches and records the font; AdvanceOf indexes FBmp directly, so it must
    // be sized before any measure is taken.
    ForgetMeasures();
}

PictureMemo::~PictureMemo() = default;

// ---- The text as a whole

void PictureMemo::ShowText(const QString& text) {
    // Sanitized turns every kind of line end into "\n" before the text is split into lines,
    // measured with the live font caches.
    Install(PictureLines::FromText(Sanitized(text), Measure()));
}

void PictureMemo::ShowLines(std::unique_ptr<PictureLines> lines) { Install(std::move(lines)); }

// Everything tied to the old lines goes: cached shapes, the selection, the wanted x, composed text
// and the undo history. Held keys are kept, since ShowWhole replays them after installing.
void PictureMemo::Install(std::unique_ptr<PictureLines> lines) {
    FLines = std::move(lines);
    FShapes.clear();
    FCursor = FAnchor = {};
    FWantedX = -1;
    FPreedit.clear();
    FSteps.clear();
    FUndone = 0;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // The scroll bars are refitted after both values go to zero, so the new text's line count and
    // widest line set their ranges.
    FitScrollBars();
    viewport()->update();
}

// The text on screen, with its cursor, anchor and undo steps, becomes the former text only when no
// former text is kept yet, so a part shown over a part still leaves the first text to come back.
// Install clears the undo list, which is why the steps are moved out before ShowText and back
// after; otherwise the part starts with no undo steps.
void PictureMemo::ShowPart(const QString& part) {
    std::unique_ptr<PictureLines> shown = std::move(FLines);
    const TextPlace cursor = FCursor;
    const TextPlace anchor = FAnchor;
    std::vector<Step> steps = std::move(FSteps);
    const std::size_t undone = FUndone;
    ShowText(part);
    if (FFormer == nullptr) {
        // The font at this moment decides later whether the kept text or the whole must be
        // measured again.
        FPartFont = font();
        FFormer = std::move(shown);
        FFormerCursor = cursor;
        FFormerAnchor = anchor;
        // The former text's undo steps come back with it.
        FSteps = std::move(steps);
        FUndone = undone;
    }
}

void PictureMemo::ShowWhole(std::unique_ptr<PictureLines> lines) {
    // A part and its whole look the same from where the part was scrolled to, and a place in
    // the part is the same place in the whole.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const TextPlace cursor = FCursor;
    const TextPlace anchor = FAnchor;
    // A font change while the part was shown reached only the part's lines, so the whole is
    // remeasured before it is installed; Install itself measures nothing.
    if (FPartFont != font()) lines->Remeasure(Measure());
    Install(std::move(lines));
    // FFormer must be gone before ReplayHeld: the replayed events pass through event(), and
    // HoldOrRefuse would hold them again while a former text is kept.
    FFormer.reset();
    // Clamped keeps a place taken from the part inside the whole and at a character start.
    FCursor = FLines->Clamped(cursor);
    FAnchor = FLines->Clamped(anchor);
    horizontalScrollBar()->setValue(scrolled.x());
    verticalScrollBar()->setValue(scrolled.y());
    ReplayHeld();
}

// Puts the former text back instead of a whole. Its undo steps were moved back into FSteps by
// ShowPart, and edits are held or refused while the part is shown, so they still fit the former
// text and are carried through Install.
void PictureMemo::KeepFormer() {
    if (FFormer == nullptr) return;
    std::vector<Step> steps = std::move(FSteps);
    const std::size_t undone = FUndone;
    std::unique_ptr<PictureLines> former = std::move(FFormer);
    // Kept aside, the former text missed any change of the editor's font.
    if (FPartFont != font()) former->Remeasure(Measure());
    Install(std::move(former));
    FSteps = std::move(steps);
    FUndone = undone;
    FCursor = FLines->Clamped(FFormerCursor);
    FAnchor = FLines->Clamped(FFormerAnchor);
    FHeld.clear();  // typed for a text that did not come
}

QString PictureMemo::Text() const {
    QString text;
    // A QString never needs more UTF-16 units than the text has UTF-8 bytes, so Bytes() bounds the
    // reservation; the reservation stops at INT_MAX.
    text.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(FLines->Bytes(), INT_MAX)));
    // Read hands the text over piece by piece, each converted and appended at once.
    FLines->Read({}, FLines->End(), [&text](std::string_view piece) { text += Qt16(piece); });
    return text;
}

QString PictureMemo::SelectedText() const {
    QString text;
    FLines->Read(FAnchor, FCursor, [&text](std::string_view piece) { text += Qt16(piece); });
    return text;
}

// Sets both ends at once, clamped, and repaints every line from the topmost to the bottommost of
// the old and new ends, so the old selection is cleared and the new one drawn. Unlike MoveCursor
// it does not scroll to the cursor.
void PictureMemo::SetCursor(TextPlace cursor, TextPlace anchor) {
    const TextPlace before = FCursor;
    const TextPlace beforeAnchor = FAnchor;
    FCursor = FLines->Clamped(cursor);
    FAnchor = FLines->Clamped(anchor);
    RepaintLines(std::min({before.Line, beforeAnchor.Line, FCursor.Line, FAnchor.Line}),
                 std::max({before.Line, beforeAnchor.Line, FCursor.Line, FAnchor.Line}));
    RestartBlink();
}

void PictureMemo::SelectAll() {
    // While a part is shown a selection would cover only the part, so the whole is asked for
    // instead and nothing is selected.
    if (ShowsPart()) {
        emit WholeWanted();
        return;
    }
    SetCursor(FLines->End(), {});
    viewport()->update();
}

void PictureMemo::Copy() {
    // An empty selection leaves the clipboard as it was. The clipboard takes ownership of the new
    // mime data.
    if (!HasSelection()) return;
    QApplication::clipboard()->setMimeData(MimeDataOfSelection());
}

void PictureMemo::Cut() {
    // Copying the part would be harmless, but removing from it is not: while a part is shown the
    // text must not change.
    if (!HasSelection() || ShowsPart()) return;
    Copy();
    ReplaceSelection({});
}

void PictureMemo::Paste() {
    // Refused while a part is shown; InsertFromMimeData ignores clipboard contents without text.
    if (ShowsPart()) return;
    InsertFromMimeData(QApplication::clipboard()->mimeData());
}

void PictureMemo::SetCursorWidth(int width) {
    // Negative widths become 0, which hides the drawn cursor in PaintLine; CursorRect still
    // reports at least one pixel for input methods.
    FCursorWidth = std::max(0, width);
    viewport()->update();
}

// ---- Measures

// The caller has made sure that the measures are the font's (Measure, ShapeOf, HeightOf).
double PictureMemo::AdvanceOf(char32_t c) {
    // Characters of the Basic Multilingual Plane use the flat FBmp table, where a negative entry
    // means not measured yet (ForgetMeasures fills it with -1); others go into the FOthers hash.
    // Each character is measured alone, so its advance does not depend on its neighbours.
    if (c < 0x10000) {
        double& advance = FBmp[c];
        if (advance < 0) {
            advance = QFontMetricsF(font(), viewport()).horizontalAdvance(QChar(char16_t(c)));
        }
        return advance;
    }
    const auto known = FOthers.constFind(c);
    if (known != FOthers.constEnd()) return *known;
    // Characters above U+FFFF need a surrogate pair, which fromUcs4 builds.
    const double advance =
        QFontMetricsF(font(), viewport()).horizontalAdvance(QString::fromUcs4(&c, 1));
    FOthers.insert(c, advance);
    return advance;
}

LineMeasure PictureMemo::Measure() {
    // The returned measure reads and fills this widget's caches through `this`, so it must not
    // outlive the widget. Its ASCII table is built once per font and shared, so ASCII advances are
    // plain lookups.
    if (FMeasuredFont != font()) ForgetMeasures();
    if (!FAscii) {
        auto ascii = std::make_shared<std::array<double, 128>>();
        for (char32_t c = 0; c < 128; ++c) (*ascii)[c] = AdvanceOf(c);
        FAscii = std::move(ascii);
    }
    // The middle value is the TabStop, 80, the same as LineMeasure's default.
    return {[this](char32_t c) { return AdvanceOf(c); }, 80, FAscii};
}

// Takes the advances of the given characters now, into a map and an ASCII table that the returned
// measure owns, so calling it later never touches the widget or its caches. A character that is
// not listed measures 0 wide, so `characters` must hold every character of the text to be
// measured.
LineMeasure PictureMemo::FrozenMeasure(std::u32string_view characters) {
    if (FMeasuredFont != font()) ForgetMeasures();
    auto advances = std::make_shared<std::unordered_map<char32_t, double>>();
    auto ascii = std::make_shared<std::array<double, 128>>();
    // ASCII characters that are not listed stay 0, the same as the map lookup gives them.
    ascii->fill(0);
    for (const char32_t c : characters) {
        advances->emplace(c, AdvanceOf(c));
        if (c < 128) (*ascii)[c] = AdvanceOf(c);
    }
    return {[advances](char32_t c) {
                const auto known = advances->find(c);
                return known == advances->end() ? 0.0 : known->second;
            },
            80, std::move(ascii)};
}

void PictureMemo::ForgetMeasures() {
    // Run from the constructor and on a font change: every cache keyed by character, character set
    // or line belongs to one font, and the font is recorded so the other measuring methods can
    // tell when it changed. Resetting FAscii makes Measure build the table again.
    FMeasuredFont = font();
    FBmp.assign(0x10000, -1);
    FOthers.clear();
    FHeights.clear();
    FShapes.clear();
    FAscii.reset();
}

// A line is as high as the fonts of its characters make it: measured once for every set of
// distinct characters, from a line of those characters laid out by Qt.
std::pair<double, double> PictureMemo::HeightOf(std::u32string distinct) {
    if (FMeasuredFont != font()) ForgetMeasures();
    // Sorting and dropping duplicates makes the key depend only on which characters occur: "baab"
    // and "ab" both use the key "ab", measured once.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const QString key = QString::fromUcs4(distinct.data(), static_cast<qsizetype>(distinct.size()));
    const auto known = FHeights.constFind(key);
    if (known != FHeights.constEnd()) return *known;
    QTextLayout sample(key, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    sample.setTextOption(option);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    // With leading included, the line's height counts the font's leading; NoWrap and a width of
    // INT_MAX keep every character of the sample on the one line.
    line.setLeadingIncluded(true);
    line.setLineWidth(double(INT_MAX));
    sample.endLayout();
    // A line is as high as Qt's editor makes a block of one line: a negative leading is not
    // taken off, since it applies only between the lines of one block.
    const std::pair<double, double> height{line.height(), line.ascent()};
    FHeights.insert(key, height);
    return height;
}

const PictureMemo::LineShape& PictureMemo::ShapeOf(std::ptrdiff_t line) {
    // Returns a reference into FShapes that stays valid only until the cache is cleared or
    // replaced: here at MaxShapes, on a font change, in Install or in ForgetShapes. Callers hold
    // it no longer than one line's work.
    if (FMeasuredFont != font()) ForgetMeasures();
    const auto known = FShapes.find(line);
    if (known != FShapes.end()) return known->second;
    // The whole cache goes at once; lines in view are measured again as they are painted.
    if (FShapes.size() >= MaxShapes) FShapes.clear();
    LineShape shape;
    const std::string_view text = FLines->Line(line);
    const LineMeasure measure = Measure();
    std::u32string distinct;
    double x = 0;
    std::size_t i = 0;
    std::size_t count = 0;  // characters before i
    // Each character is read at its byte offset i while `count` holds its index among characters;
    // a stop is taken at every character whose index is a multiple of StopSpacing, so the stops
    // rise in both byte and x.
    while (i < text.size()) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        if (distinct.find(c.Code) == std::u32string::npos) distinct.push_back(c.Code);
        // A tab's width depends on where it starts, so it is stepped through After alone and never
        // grouped into a run.
        if (c.Code == U'\t') {
            if (count % StopSpacing == 0) {
                shape.StopXs.push_back(x);
                shape.StopBytes.push_back(static_cast<std::uint32_t>(i));
            }
            x = measure.After(c.Code, x);
            i += c.Length;
            ++count;
            continue;
        }
        // Picture text comes in runs of one character: a run is measured at once, its stops
        // placed by multiplication.
        std::size_t run = 1;
        // A run grows while the next bytes repeat the character; since the text is valid UTF-8,
        // equal bytes at a character start mean the same character.
        while (i + (run + 1) * c.Length <= text.size() &&
               text.compare(i + run * c.Length, c.Length, text.data() + i, c.Length) == 0) {
            ++run;
        }
        const double advance = AdvanceOf(c.Code);
        // The first multiple of StopSpacing at or after `count` is the first stop in the run. With
        // count 250 and a run of 20 one-byte characters of advance 8 from x: stop 256 lies 6
        // characters in, at x + 48 and byte i + 6; 512 lies past the run's end at 270.
        for (std::size_t stop = (count + StopSpacing - 1) / StopSpacing * StopSpacing;
             stop < count + run; stop += StopSpacing) {
            shape.StopXs.push_back(x + advance * static_cast<double>(stop - count));
            shape.StopBytes.push_back(static_cast<std::uint32_t>(i + (stop - count) * c.Length));
        }
        x += advance * static_cast<double>(run);
        i += run * c.Length;
        count += run;
    }
    // Only an empty line gets no stop in the loop, since a line's first character always gives
    // stop 0; the stop added here lets every lookup start from StopXs[0] = 0 at byte 0.
    if (shape.StopXs.empty()) {
        shape.StopXs.push_back(0);
        shape.StopBytes.push_back(0);
    }
    // The height comes from the line's distinct characters, so lines that use different characters
    // may differ in height.
    std::tie(shape.Height, shape.Baseline) = HeightOf(std::move(distinct));
    // An insertion may rehash, but references into an unordered_map survive that; only clearing or
    // replacing the map ends them.
    return FShapes.emplace(line, std::move(shape)).first->second;
}

// The measures of lines [from, to] go; those of the lines after them move by `shift`.
void PictureMemo::ForgetShapes(std::ptrdiff_t from, std::ptrdiff_t to, std::ptrdiff_t shift) {
    std::unordered_map<std::ptrdiff_t, LineShape> kept;
    for (auto& [line, shape] : FShapes) {
        if (line < from) {
            kept.emplace(line, std::move(shape));
        } else if (line > to) {
            kept.emplace(line + shift, std::move(shape));
        }
    }
    FShapes = std::move(kept);
}

// Collects the characters of `text` that overlap the span from `left` to `right`, with their byte
// offsets, x positions and offsets in the UTF-16 Text. Each list holds one more entry than there
// are characters, the position just past the last one, so a column at the end still maps to an x.
PictureMemo::Visible PictureMemo::VisibleOf(std::string_view text, const LineShape& shape,
                                            double left, double right) {
    Visible visible;
    // The last stop at or left of `left` gives a known x and byte to walk from: upper_bound, then
    // one back, or stop 0 when `left` lies before every stop.
    const auto after = std::upper_bound(shape.StopXs.begin(), shape.StopXs.end(), left);
    const std::size_t stop = after == shape.StopXs.begin() ? 0 : after - shape.StopXs.begin() - 1;
    std::size_t i = shape.StopBytes[stop];
    double x = shape.StopXs[stop];
    const LineMeasure measure = Measure();
    // Characters that end before `left` are passed over.
    while (i < text.size()) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        const double next = measure.After(c.Code, x);
        // A character ending exactly at `left` is passed over; one ending past it is the first
        // kept, even if it starts left of it.
        if (next > left) break;
        x = next;
        i += c.Length;
    }
    while (i < text.size() && x < right) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        visible.Bytes.push_back(static_cast<std::ptrdiff_t>(i));
        visible.Xs.push_back(x);
        visible.Units.push_back(visible.Text.size());
        // Characters above U+FFFF take two UTF-16 units, which is why Units is kept: it maps each
        // character to where its units start in Text.
        if (c.Code >= 0x10000) {
            visible.Text += QChar(QChar::highSurrogate(c.Code));
            visible.Text += QChar(QChar::lowSurrogate(c.Code));
        } else {
            visible.Text += QChar(char16_t(c.Code));
        }
        x = measure.After(c.Code, x);
        i += c.Length;
    }
    visible.Bytes.push_back(static_cast<std::ptrdiff_t>(i));
    visible.Xs.push_back(x);
    visible.Units.push_back(visible.Text.size());
    return visible;
}

// The x of the character start at byte `column`, from the text's left edge, found by walking from
// the nearest stop at or before that byte, so at most StopSpacing characters are measured. A
// column past the line's end gives the line's width.
double PictureMemo::XOf(std::ptrdiff_t line, std::ptrdiff_t column) {
    const LineShape& shape = ShapeOf(line);
    const std::string_view text = FLines->Line(line);
    // The cast matches the stored byte type; the stop found is the last one whose byte is not
    // after the column.
    const auto after =
        std::upper_bound(shape.StopBytes.begin(), shape.StopBytes.end(), std::uint32_t(column));
    const std::size_t stop =
        after == shape.StopBytes.begin() ? 0 : after - shape.StopBytes.begin() - 1;
    const LineMeasure measure = Measure();
    double x = shape.StopXs[stop];
    std::size_t i = shape.StopBytes[stop];
    while (i < static_cast<std::size_t>(column) && i < text.size()) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        x = measure.After(c.Code, x);
        i += c.Length;
    }
    return x;
}

// The column of a line nearest to an x, as a click there would find it.
std::ptrdiff_t PictureMemo::ColumnNearest(std::ptrdiff_t line, double x) {
    const LineShape& shape = ShapeOf(line);
    const std::string_view text = FLines->Line(line);
    const auto after = std::upper_bound(shape.StopXs.begin(), shape.StopXs.end(), x);
    const std::size_t stop = after == shape.StopXs.begin() ? 0 : after - shape.StopXs.begin() - 1;
    const LineMeasure measure = Measure();
    double left = shape.StopXs[stop];
    std::size_t i = shape.StopBytes[stop];
    while (i < text.size()) {
        const CharacterAt c = FirstCharacter(text.substr(i));
        const double right = measure.After(c.Code, left);
        // The click goes before a character when it falls left of the character's middle: for one
        // spanning x 10 to 18, x 13 gives the column before it and x 15 the one after.
        if (x < (left + right) / 2) break;
        left = right;
        i += c.Length;
    }
    // Past the last character the loop ends at the line's length, so a click right of the text
    // lands at its end.
    return static_cast<std::ptrdiff_t>(i);
}

// True only when every line of `text` is at least as wide as the view's width less the right
// margin, measured with the current font. An empty text is one empty line, so it is false whenever
// that width is positive.
bool PictureMemo::ReachesRight(const QString& text) {
    const double right = viewport()->width() - Margin;
    const auto lines = PictureLines::FromText(Sanitized(text), Measure());
    // The empty line after a last line break is no line of the picture.
    std::ptrdiff_t count = lines->LineCount();
    if (count > 1 && lines->Line(count - 1).empty()) --count;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (lines->Width(i) < right) return false;
    }
    return true;
}

// Adds up line heights only until they reach the view's height less the margin, so a long text
// stops being measured once the answer is known. A trailing line break adds no empty last line,
// since the loop ends once `start` passes the last byte.
bool PictureMemo::ReachesBottom(const QString& text) {
    const double bottom = viewport()->height() - Margin;
    const std::string bytes = Sanitized(text);
    std::size_t start = 0;
    double height = 0;
    while (start < bytes.size() && height < bottom) {
        // A line with no break after it runs to the end of the text: npos from find becomes
        // bytes.size().
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::u32string distinct;
        for (std::size_t i = start; i < end;) {
            const CharacterAt c = FirstCharacter(std::string_view(bytes).substr(i, end - i));
            if (distinct.find(c.Code) == std::u32string::npos) distinct.push_back(c.Code);
            i += c.Length;
        }
        height += HeightOf(std::move(distinct)).first;
        start = end + 1;
    }
    return height >= bottom;
}

// ---- Geometry

std::ptrdiff_t PictureMemo::TopLine() const {
    // The scroll value is the top line's index; the clamp keeps it a real line whatever the scroll
    // bar holds, and at 0 for a text of one line.
    return std::clamp<std::ptrdiff_t>(verticalScrollBar()->value(), 0, FLines->LineCount() - 1);
}

// Qt's editor keeps the top margin above the first line only.
double PictureMemo::TopOfView() const { return TopLine() == 0 ? Margin : 0; }

// The x in the view of the text's left edge: the margin, moved left by the horizontal scroll in
// pixels.
double PictureMemo::TextLeft() const { return Margin - horizontalScrollBar()->value(); }

TextPlace PictureMemo::PlaceAt(QPointF point) {
    std::ptrdiff_t line = TopLine();
    double top = TopOfView();
    const std::ptrdiff_t last = FLines->LineCount() - 1;
    if (point.y() < 0) {
        // Above the view: the lines above it, as many as the point is lines away.
        while (line > 0 && point.y() < top) {
            --line;
            top -= LineHeight(line);
        }
    } else {
        while (line < last && point.y() >= top + LineHeight(line)) {
            top += LineHeight(line);
            ++line;
        }
    }
    return {line, ColumnNearest(line, point.x() - TextLeft())};
}

// Qt's vertical range counts the lines that fit below the last one.
void PictureMemo::FitScrollBars() {
    const int height = viewport()->height();
    const double visible = height - Margin - 1;
    double y = 0;
    std::ptrdiff_t fromBottom = 0;
    for (std::ptrdiff_t line = FLines->LineCount() - 1; line >= 0; --line) {
        y += LineHeight(line) + (line == FLines->LineCount() - 1 ? Margin : 0);
        if (y > visible) break;
        ++fromBottom;
    }
    const std::ptrdiff_t lines = FLines->LineCount();
    verticalScrollBar()->setRange(
        0, static_cast<int>(
               std::min<std::ptrdiff_t>(INT_MAX, std::max<std::ptrdiff_t>(0, lines - fromBottom))));
    verticalScrollBar()->setPageStep(static_cast<int>(fromBottom));
    // Across, the widest line plus a margin on each side, less the view's width, is how far the
    // text can scroll; a text narrower than the view gives a range of 0.
    const double width = FLines->Widest() + 2 * Margin;
    horizontalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::min<double>(width, INT_MAX)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// How many lines, from `line` down, fit in the view whole.
int PictureMemo::VisibleLinesDownFrom(std::ptrdiff_t line) {
    const double height = viewport()->height();
    double y = line == 0 ? Margin : 0;
    int count = 0;
    for (; line < FLines->LineCount(); ++line) {
        y += LineHeight(line);
        if (y > height) break;
        ++count;
    }
    // At least one, so the page keys move the cursor even when a single line is taller than the
    // view.
    return std::max(1, count);
}

// The cursor's rectangle in viewport coordinates. Its top is found by adding heights from the top
// line, stopping once past the view's bottom; a cursor above the top line is put just above the
// view, one line height up. Composed text before the input method's cursor pushes it right.
QRectF PictureMemo::CursorRect() {
    double top = TopOfView();
    const std::ptrdiff_t first = TopLine();
    if (FCursor.Line >= first) {
        for (std::ptrdiff_t line = first; line < FCursor.Line && top < viewport()->height();
             ++line) {
            top += LineHeight(line);
        }
    } else {
        top = -LineHeight(FCursor.Line);
    }
    double x = XOf(FCursor.Line, FCursor.Column);
    // FPreeditCursor is -1 when the input method hides its cursor; QString::left with a negative
    // count gives the whole preedit.
    if (!FPreedit.isEmpty()) {
        x += Measure().Width(FPreedit.left(FPreeditCursor).toStdString());
    }
    // At least one pixel wide even when the drawn cursor is hidden, so input methods get a real
    // rectangle.
    return {TextLeft() + x, top, double(std::max(1, FCursorWidth)), LineHeight(FCursor.Line)};
}

// As Qt's editor: a cursor above the view becomes the top line; one below it, the bottom line;
// one left or right of it is centred across.
void PictureMemo::EnsureCursorVisible() {
    QScrollBar* vertical = verticalScrollBar();
    const std::ptrdiff_t top = TopLine();
    // Scrolling to the cursor's line puts it at the top.
    if (FCursor.Line < top) {
        vertical->setValue(static_cast<int>(FCursor.Line));
    } else {
        // Adds the heights from the top line through the cursor's line; a sum past the view's
        // height means the cursor's line is cut off or below the view.
        double y = top == 0 ? Margin : 0;
        for (std::ptrdiff_t line = top; line <= FCursor.Line && line < FLines->LineCount();
             ++line) {
            y += LineHeight(line);
            if (y > viewport()->height()) break;
        }
        if (y > viewport()->height()) {
            // The cursor's line at the bottom: as many lines above it as fit.
            double height = LineHeight(FCursor.Line);
            std::ptrdiff_t first = FCursor.Line;
            // Lines above the cursor are taken while their heights still fit with it, so the
            // cursor's line ends up the last whole line in view.
            while (first > 0 && height + LineHeight(first - 1) <= viewport()->height()) {
                height += LineHeight(first - 1);
                --first;
            }
            vertical->setValue(static_cast<int>(first));
        }
    }
    const QRectF cursor = CursorRect();
    // Across, the cursor is centred only when it leaves the view. With a view 400 wide, no scroll
    // and the cursor centred at 500: 500 + 0 - 200 = 300, and the scroll bar clamps that to its
    // range.
    if (cursor.left() < 0 || cursor.right() > viewport()->width()) {
        const double x =
            cursor.center().x() + horizontalScrollBar()->value() - viewport()->width() / 2.0;
        horizontalScrollBar()->setValue(static_cast<int>(x));
    }
}

// ---- Editing

std::string PictureMemo::Sanitized(const QString& text) const {
    // Line ends of every kind become line breaks; the text is valid UTF-8 by QString's own.
    QString plain = text;
    // "\r\n" must go first: otherwise its "\r" would become a second line break in the loop below.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : plain) {
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    }
    return plain.toStdString();
}

void PictureMemo::ReplaceSelection(const std::string& text, Step::Kind kind) {
    // The selection in text order, whichever end the cursor is at; with no selection this inserts
    // at the cursor.
    Apply(std::min(FCursor, FAnchor), std::max(FCursor, FAnchor), text, kind);
}

void PictureMemo::Apply(TextPlace from, TextPlace to, const std::string& text, Step::Kind kind) {
    using Kind = Step::Kind;
    // Every edit from keys, mouse, clipboard and input method arrives here: it records an undo
    // step, merges it into the step before when the kinds allow, replaces the text, then fixes
    // caches, scroll bars and cursor. An edit that neither removes nor inserts anything records
    // nothing.
    if (from == to && text.empty()) return;
    Step step;
    step.From = from;
    // The removed text is read before Replace, since undo puts it back.
    step.Removed = FLines->Text(from, to);
    step.Inserted = text;
    step.CursorBefore = FCursor;
    step.AnchorBefore = FAnchor;
    // Inside an open group (replayed held keys, a drop) every step shares the group and is undone
    // with the others; otherwise each new step starts a group of its own.
    step.Group = FOpenGroup != 0 ? FOpenGroup : ++FGroups;
    step.Joins = kind;
    // Typing that replaces a selection or breaks a line never joins the steps around it, so undo
    // stops at it.
    if (kind == Kind::Typing && (!step.Removed.empty() || text.find('\n') != std::string::npos)) {
        step.Joins = Kind::Other;
    }
    // A new edit drops the steps that were undone; Redo can no longer reach them.
    FSteps.resize(FUndone);
    // Characters typed or removed one by one join the step before them, as in any editor.
    Step* last = FSteps.empty() ? nullptr : &FSteps.back();
    const bool joins = last != nullptr && last->Joins == step.Joins &&
                       (FOpenGroup == 0 || last->Group == FOpenGroup);
    // Example: a step at (2,5) that inserted "ab" ends at (2,7); typing "c" at (2,7) makes it
    // "abc" at (2,5), so one undo removes all three.
    if (joins && step.Joins == Kind::Typing && PlaceAfter(last->From, last->Inserted) == from) {
        last->Inserted += text;
    } else if (joins && step.Joins == Kind::Backspace && last->Inserted.empty() &&
               to == last->From) {
        // Backspacing runs leftward: a step at (2,5) that removed "c", followed by removing "b"
        // from (2,4) to (2,5), becomes a step at (2,4) that removed "bc".
        last->From = from;
        last->Removed.insert(0, step.Removed);
    } else if (joins && step.Joins == Kind::Delete && last->Inserted.empty() &&
               from == last->From) {
        // Delete keeps its place and removes what follows, so the removed texts join in order.
        last->Removed += step.Removed;
    } else {
        FSteps.push_back(std::move(step));
    }
    // The new or grown step is the last one done.
    FUndone = FSteps.size();
    const std::ptrdiff_t linesBefore = FLines->LineCount();
    // The line counts before and after give how many lines the edit added or took away, for
    // renumbering the cached shapes.
    const TextPlace end = FLines->Replace(from, to, text, Measure());
    AfterChange(from.Line, to.Line, to.Line + FLines->LineCount() - linesBefore);
    // The cursor lands after the inserted text, with no selection.
    FCursor = FAnchor = end;
    FWantedX = -1;
    EnsureCursorVisible();
    RestartBlink();
}

void PictureMemo::AfterChange(std::ptrdiff_t firstLine, std::ptrdiff_t lastLineBefore,
                              std::ptrdiff_t lastLineAfter) {
    // Lines firstLine..lastLineBefore have changed, so their shapes go and later lines' shapes
    // move. If the line count held, only the changed lines are repainted; otherwise every line
    // below may have moved, so the whole view is.
    const std::ptrdiff_t shift = lastLineAfter - lastLineBefore;
    ForgetShapes(firstLine, lastLineBefore, shift);
    FitScrollBars();
    if (shift == 0) {
        RepaintLines(firstLine, lastLineAfter);
    } else {
        viewport()->update();
    }
}

void PictureMemo::Undo() {
    // Undoes the last group done as a whole, its steps in reverse: each step's inserted text,
    // which runs from From to PlaceAfter(From, Inserted), is replaced by what it removed. The
    // cursor and anchor end where they stood before the group's first step, clamped.
    if (FUndone == 0 || ShowsPart()) return;
    const std::uint64_t group = FSteps[FUndone - 1].Group;
    while (FUndone > 0 && FSteps[FUndone - 1].Group == group) {
        // A reference into FSteps is fine here: the loop changes FUndone, never the vector.
        const Step& step = FSteps[--FUndone];
        const std::ptrdiff_t linesBefore = FLines->LineCount();
        const TextPlace to = PlaceAfter(step.From, step.Inserted);
        FLines->Replace(step.From, to, step.Removed, Measure());
        AfterChange(step.From.Line, to.Line, to.Line + FLines->LineCount() - linesBefore);
        FCursor = FLines->Clamped(step.CursorBefore);
        FAnchor = FLines->Clamped(step.AnchorBefore);
    }
    FWantedX = -1;
    EnsureCursorVisible();
    viewport()->update();
}

void PictureMemo::Redo() {
    // Redoes the next group in the order it was done: each step's removed text, back in place from
    // From to PlaceAfter(From, Removed), is replaced again by what it inserted, and the cursor
    // goes after it.
    if (FUndone >= FSteps.size() || ShowsPart()) return;
    const std::uint64_t group = FSteps[FUndone].Group;
    while (FUndone < FSteps.size() && FSteps[FUndone].Group == group) {
        const Step& step = FSteps[FUndone++];
        const std::ptrdiff_t linesBefore = FLines->LineCount();
        const TextPlace to = PlaceAfter(step.From, step.Removed);
        const TextPlace end = FLines->Replace(step.From, to, step.Inserted, Measure());
        AfterChange(step.From.Line, to.Line, to.Line + FLines->LineCount() - linesBefore);
        FCursor = FAnchor = end;
    }
    FWantedX = -1;
    EnsureCursorVisible();
    viewport()->update();
}

void PictureMemo::MoveCursor(TextPlace place, bool select, bool keepX) {
    // Moves the cursor, clamped, taking the anchor along unless `select`; keepX keeps the x that
    // up and down aim for. Scrolls to the cursor and repaints the lines spanned by the old and new
    // selection ends.
    const TextPlace before = FCursor;
    const TextPlace beforeAnchor = FAnchor;
    FCursor = FLines->Clamped(place);
    if (!select) FAnchor = FCursor;
    if (!keepX) FWantedX = -1;
    EnsureCursorVisible();
    RepaintLines(std::min({before.Line, beforeAnchor.Line, FCursor.Line, FAnchor.Line}),
                 std::max({before.Line, beforeAnchor.Line, FCursor.Line, FAnchor.Line}));
    RestartBlink();
}

// One character forward in bytes; at a line's end it goes to the start of the next line, and at
// the end of the text it stays where it is.
TextPlace PictureMemo::NextCharacter(TextPlace place) const {
    const std::string_view line = FLines->Line(place.Line);
    if (place.Column < static_cast<std::ptrdiff_t>(line.size())) {
        return {place.Line, place.Column + static_cast<std::ptrdiff_t>(
                                               FirstCharacter(line.substr(place.Column)).Length)};
    }
    if (place.Line + 1 < FLines->LineCount()) return {place.Line + 1, 0};
    return place;
}

// At a line's start it goes to the end of the line before; at the very start it stays where it is.
TextPlace PictureMemo::PreviousCharacter(TextPlace place) const {
    if (place.Column > 0) {
        return {place.Line, static_cast<std::ptrdiff_t>(PreviousCharacterStart(
                                FLines->Line(place.Line), static_cast<std::size_t>(place.Column)))};
    }
    if (place.Line > 0) {
        return {place.Line - 1, static_cast<std::ptrdiff_t>(FLines->Line(place.Line - 1).size())};
    }
    return place;
}

// Words are runs of characters between blanks, as far as picture text has words.
TextPlace PictureMemo::NextWord(TextPlace place) const {
    const std::string_view line = FLines->Line(place.Line);
    // At the end of a line the next word is the start of the next line.
    if (place.Column >= static_cast<std::ptrdiff_t>(line.size())) return NextCharacter(place);
    auto i = static_cast<std::size_t>(place.Column);
    // Skips the rest of the word the cursor is in, then the blanks after it: from column 0 of "ab
    // cd" this stops at 4, the start of "cd".
    while (i < line.size() && IsWordCharacter(FirstCharacter(line.substr(i)).Code)) {
        i += FirstCharacter(line.substr(i)).Length;
    }
    while (i < line.size() && !IsWordCharacter(FirstCharacter(line.substr(i)).Code)) {
        i += FirstCharacter(line.substr(i)).Length;
    }
    return {place.Line, static_cast<std::ptrdiff_t>(i)};
}

TextPlace PictureMemo::PreviousWord(TextPlace place) const {
    // The reverse of NextWord: back over blanks, then over the word before them, so from the end
    // of "ab  cd" this lands at 4, and from 4 at 0; at a line's start it goes to the end of the
    // line before.
    if (place.Column == 0) return PreviousCharacter(place);
    const std::string_view line = FLines->Line(place.Line);
    auto i = static_cast<std::size_t>(place.Column);
    const auto before = [&line](std::size_t end) {
        return FirstCharacter(line.substr(PreviousCharacterStart(line, end))).Code;
    };
    while (i > 0 && !IsWordCharacter(before(i))) i = PreviousCharacterStart(line, i);
    while (i > 0 && IsWordCharacter(before(i))) i = PreviousCharacterStart(line, i);
    return {place.Line, static_cast<std::ptrdiff_t>(i)};
}

std::pair<TextPlace, TextPlace> PictureMemo::WordAt(TextPlace place) const {
    // The run around `place` of characters of the same kind, word or blank, so a double click on
    // blanks selects the blanks. A place at or past the end uses the last character; an empty line
    // gives an empty run.
    const std::string_view line = FLines->Line(place.Line);
    if (line.empty()) return {place, place};
    auto start = static_cast<std::size_t>(place.Column);
    if (start >= line.size()) start = PreviousCharacterStart(line, line.size());
    const bool word = IsWordCharacter(FirstCharacter(line.substr(start)).Code);
    std::size_t end = start;
    while (end < line.size() && IsWordCharacter(FirstCharacter(line.substr(end)).Code) == word) {
        end += FirstCharacter(line.substr(end)).Length;
    }
    while (start > 0) {
        const std::size_t previous = PreviousCharacterStart(line, start);
        if (IsWordCharacter(FirstCharacter(line.substr(previous)).Code) != word) break;
        start = previous;
    }
    return {{place.Line, static_cast<std::ptrdiff_t>(start)},
            {place.Line, static_cast<std::ptrdiff_t>(end)}};
}

// Up and down keep the x the cursor had before it first moved up or down.
void PictureMemo::MoveVertically(int lines, bool select) {
    // FWantedX is negative when unset, and every move that is not up or down resets it, so a row
    // of up and down keys keeps the x of the first.
    if (FWantedX < 0) FWantedX = XOf(FCursor.Line, FCursor.Column);
    const std::ptrdiff_t target =
        std::clamp<std::ptrdiff_t>(FCursor.Line + lines, 0, FLines->LineCount() - 1);
    // At the first or last line the cursor stays, its column too.
    if (target == FCursor.Line) return;  // no line further up or down
    MoveCursor({target, ColumnNearest(target, FWantedX)}, select, true);
}

// The keys that Qt's plain-text editor takes for itself, so that no shortcut takes them first.
bool PictureMemo::Claims(QKeyEvent* event) const {
    static const QKeySequence::StandardKey claimed[] = {
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Redo,
        QKeySequence::Undo,
        QKeySequence::SelectAll,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
    };
    // Besides the standard keys, any key that types a printable character without Ctrl counts; a
    // key whose text starts with a control character does not.
    for (const QKeySequence::StandardKey key : claimed) {
        if (event->matches(key)) return true;
    }
    const QString text = event->text();
    return !text.isEmpty() && !text.front().isNull() &&
           text.front().category() != QChar::Other_Control &&
           !(event->modifiers() & Qt::ControlModifier);
}

bool PictureMemo::HandleKey(QKeyEvent* event) {
    const auto lineEnd = [this](TextPlace place) {
        return TextPlace{place.Line, static_cast<std::ptrdiff_t>(FLines->Line(place.Line).size())};
    };
    // One action per key, tried in a fixed order; true when the key was used. Claims comes last,
    // after Backspace, Delete and Return, so only keys no other branch took become typed text.
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        Redo();
    } else if (event->matches(QKeySequence::MoveToNextChar) ||
               event->matches(QKeySequence::SelectNextChar)) {
        const bool select = event->matches(QKeySequence::SelectNextChar);
        // Without Shift, a selection collapses to its end in the direction of the key instead of
        // moving one character.
        MoveCursor(!select && HasSelection() ? std::max(FCursor, FAnchor) : NextCharacter(FCursor),
                   select);
    } else if (event->matches(QKeySequence::MoveToPreviousChar) ||
               event->matches(QKeySequence::SelectPreviousChar)) {
        const bool select = event->matches(QKeySequence::SelectPreviousChar);
        MoveCursor(
            !select && HasSelection() ? std::min(FCursor, FAnchor) : PreviousCharacter(FCursor),
            select);
    } else if (event->matches(QKeySequence::MoveToNextWord) ||
               event->matches(QKeySequence::SelectNextWord)) {
        MoveCursor(NextWord(FCursor), event->matches(QKeySequence::SelectNextWord));
    } else if (event->matches(QKeySequence::MoveToPreviousWord) ||
               event->matches(QKeySequence::SelectPreviousWord)) {
        MoveCursor(PreviousWord(FCursor), event->matches(QKeySequence::SelectPreviousWord));
    } else if (event->matches(QKeySequence::MoveToNextLine) ||
               event->matches(QKeySequence::SelectNextLine)) {
        MoveVertically(1, event->matches(QKeySequence::SelectNextLine));
    } else if (event->matches(QKeySequence::MoveToPreviousLine) ||
               event->matches(QKeySequence::SelectPreviousLine)) {
        MoveVertically(-1, event->matches(QKeySequence::SelectPreviousLine));
    } else if (event->matches(QKeySequence::MoveToNextPage) ||
               event->matches(QKeySequence::SelectNextPage)) {
        // A page is the number of whole lines in view from the top line; the view scrolls by it
        // first, then the cursor moves as many lines, keeping its x.
        const int page = VisibleLinesDownFrom(TopLine());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
        MoveVertically(page, event->matches(QKeySequence::SelectNextPage));
    } else if (event->matches(QKeySequence::MoveToPreviousPage) ||
               event->matches(QKeySequence::SelectPreviousPage)) {
        const int page = VisibleLinesDownFrom(TopLine());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
        MoveVertically(-page, event->matches(QKeySequence::SelectPreviousPage));
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::SelectStartOfLine)) {
        MoveCursor({FCursor.Line, 0}, event->matches(QKeySequence::SelectStartOfLine));
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::SelectEndOfLine)) {
        MoveCursor(lineEnd(FCursor), event->matches(QKeySequence::SelectEndOfLine));
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) ||
               event->matches(QKeySequence::SelectStartOfDocument)) {
        MoveCursor({}, event->matches(QKeySequence::SelectStartOfDocument));
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) ||
               event->matches(QKeySequence::SelectEndOfDocument)) {
        MoveCursor(FLines->End(), event->matches(QKeySequence::SelectEndOfDocument));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // Without a selection, the text to the previous word start becomes the selection, so
        // ReplaceSelection removes it.
        if (!HasSelection()) FAnchor = PreviousWord(FCursor);
        ReplaceSelection({});
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (!HasSelection()) FAnchor = NextWord(FCursor);
        ReplaceSelection({});
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        const bool one = !HasSelection();
        // Removing one character marks the step Backspace, so a row of them undoes as one;
        // removing a selection is kind Other.
        if (one) FAnchor = PreviousCharacter(FCursor);
        ReplaceSelection({}, one ? Step::Kind::Backspace : Step::Kind::Other);
    } else if (event->matches(QKeySequence::Delete)) {
        const bool one = !HasSelection();
        if (one) FAnchor = NextCharacter(FCursor);
        ReplaceSelection({}, one ? Step::Kind::Delete : Step::Kind::Other);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break is kind Other, so it ends a typing step rather than joining it.
        ReplaceSelection("\n");
    } else if (Claims(event)) {
        // Typed text is kind Typing, so characters typed in a row join one undo step.
        ReplaceSelection(Sanitized(event->text()), Step::Kind::Typing);
    } else {
        return false;
    }
    return true;
}

void PictureMemo::keyPressEvent(QKeyEvent* event) {
    // Keys the editor does not use are ignored, so Qt passes them on to the parent.
    if (HandleKey(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

namespace {

// Picture text as it was made, offered as text/plain without a copy: the bytes are copied only
// when someone asks for them (a paste), from the text the editor shares.
class MadeTextMimeData final : public QMimeData {
public:
    // The stretch shares the made text through its shared pointer, so the text lives as long as
    // this data, whatever happens to the editor's lines.
    explicit MadeTextMimeData(PictureLines::Stretch stretch) : FStretch(std::move(stretch)) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == u"text/plain"; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        // Called when the data is asked for: the bytes are copied here, and text/plain is the only
        // format answered.
        if (type != u"text/plain") return {};
        return QByteArray(FStretch.Text->data() + FStretch.Begin,
                          static_cast<qsizetype>(FStretch.End - FStretch.Begin));
    }

private:
    PictureLines::Stretch FStretch;
};

}  // namespace

// Picture text goes to the clipboard as the UTF-8 it is kept in, under text/plain only: no
// conversion when it is copied (a reader takes it as UTF-8, and a paste converts it as needed),
// and no rich-text flavour whose reader may collapse the runs of blanks that draw the picture.
// An unedited picture is not even copied until it is pasted.
QMimeData* PictureMemo::MimeDataOfSelection() const {
    // MadeStretch gives a value only when the selection still lies in the text as made; then
    // nothing is copied now. The caller owns the returned object, and the clipboard and QDrag both
    // take it over.
    if (std::optional<PictureLines::Stretch> stretch = FLines->MadeStretch(FAnchor, FCursor)) {
        return new MadeTextMimeData(std::move(*stretch));
    }
    // Otherwise the selection's bytes are gathered now, with line breaks as "\n".
    QByteArray bytes;
    FLines->Read(FAnchor, FCursor, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    });
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), bytes);
    return data;
}

void PictureMemo::InsertFromMimeData(const QMimeData* data) {
    // Data without text is ignored; text replaces the selection as one step of kind Other.
    if (data == nullptr || !data->hasText()) return;
    ReplaceSelection(Sanitized(data->text()));
}

void PictureMemo::inputMethodEvent(QInputMethodEvent* event) {
    // A commit is put in first, then the new composing text is taken. The commit replaces the
    // selection or, when the input method names characters around the cursor, those characters.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && !HasSelection()) {
            // Characters around the cursor that the input method replaces.
            TextPlace from = FCursor;
            // A negative start walks back that many characters from the cursor, a positive one
            // forward; the length then walks forward from there.
            for (int i = 0; i > event->replacementStart(); --i) from = PreviousCharacter(from);
            for (int i = 0; i < event->replacementStart(); ++i) from = NextCharacter(from);
            TextPlace to = from;
            for (int i = 0; i < event->replacementLength(); ++i) to = NextCharacter(to);
            FAnchor = from;
            FCursor = to;
        }
        // An empty commit with a replacement only removes the named characters.
        ReplaceSelection(Sanitized(event->commitString()), Step::Kind::Typing);
    }
    FPreedit = event->preeditString();
    // By default the composing cursor stands at the end of the preedit; a Cursor attribute of
    // length 0 makes it -1, which PaintLine takes as hidden.
    FPreeditCursor = static_cast<int>(FPreedit.size());
    FPreeditFormats.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            FPreeditCursor = attribute.length > 0 ? attribute.start : -1;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            FPreeditFormats.push_back(attribute);
        }
    }
    // Composed text shows only on the cursor's line, so only that line is repainted.
    RepaintLines(FCursor.Line, FCursor.Line);
    event->accept();
}

QVariant PictureMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    // CursorRect fills measure caches, hence the const_cast.
    auto* self = const_cast<PictureMemo*>(this);
    // Input methods see at most Around bytes either side of the cursor on its line, clamped to
    // character starts; positions are given in UTF-16 units from the start of that window.
    const std::string_view line = FLines->Line(FCursor.Line);
    // Only what stands near the cursor: a line of a picture may hold millions of characters.
    constexpr std::ptrdiff_t Around = 512;
    const std::ptrdiff_t from =
        FLines->Clamped({FCursor.Line, std::max<std::ptrdiff_t>(0, FCursor.Column - Around)})
            .Column;
    const std::ptrdiff_t to = FLines->Clamped({FCursor.Line, FCursor.Column + Around}).Column;
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return self->CursorRect().translated(viewport()->pos()).toAlignedRect();
        case Qt::ImFont:
            return font();
        case Qt::ImSurroundingText:
            return Qt16(line.substr(from, to - from));
        case Qt::ImCursorPosition:
            return Qt16(line.substr(from, FCursor.Column - from)).size();
        case Qt::ImAnchorPosition:
            // A selection reaching other lines is reported with the anchor at the cursor, as none.
            if (FAnchor.Line != FCursor.Line)
                return Qt16(line.substr(from, FCursor.Column - from)).size();
            // An anchor outside the window is clamped to the window's edge.
            return Qt16(line.substr(from, std::clamp(FAnchor.Column, from, to) - from)).size();
        case Qt::ImCurrentSelection:
            // Capped at 4 * Around UTF-16 units.
            return HasSelection() ? SelectedText().left(4 * Around) : QString();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Events

// While a part is shown, keys are held for the whole text and whatever else would change it is
// refused; scrolling, clicking and selecting go on. True when the event was taken here.
bool PictureMemo::HoldOrRefuse(QEvent* event) {
    // Only while a former text is kept, that is, while a part is shown.
    if (FFormer == nullptr) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Not claimed for the editor: the window's shortcuts (Esc among them) still work.
            event->ignore();
            // Returning true keeps event() from accepting the override below, which would take the
            // key from the window's shortcuts.
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tab moves the focus on, as ever.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
            // A key held down or a pasting input method sends many; more than a person types
            // before the whole text comes are dropped.
            if (FHeld.size() < MaxHeldKeys) FHeld.emplace_back(event->clone());
            break;
        }
        case QEvent::InputMethod:
            if (FHeld.size() < MaxHeldKeys) FHeld.emplace_back(event->clone());
            break;
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
    }
    // Held and refused events are accepted so they go no further, and each one asks again for the
    // whole text through WholeWanted.
    event->accept();
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        event->ignore();  // nothing can be dropped here now
    }
    emit WholeWanted();
    return true;
}

// The keys held while a part was shown, in order, as one edit: characters typed in a row go in
// as one piece.
void PictureMemo::ReplayHeld() {
    // The list is taken out first, so FHeld is empty again whatever the replay does.
    std::vector<std::unique_ptr<QEvent>> held = std::exchange(FHeld, {});
    if (held.empty()) return;
    // All the replayed edits share one group, so one undo takes them all back.
    FOpenGroup = ++FGroups;
    std::string typed;
    const auto flush = [this, &typed] {
        if (!typed.empty()) ReplaceSelection(std::exchange(typed, {}), Step::Kind::Typing);
    };
    for (const std::unique_ptr<QEvent>& event : held) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event.get());
            // Plain text keys are gathered into one piece; Copy and Select All (which Claims
            // accepts), Return and Enter, and keys with modifiers beyond Shift and keypad are sent
            // as events after the text before them is put in, keeping their order.
            const bool text = Claims(key) && key->key() != Qt::Key_Return &&
                              key->key() != Qt::Key_Enter && !key->matches(QKeySequence::Copy) &&
                              !key->matches(QKeySequence::SelectAll) && key->text().size() > 0 &&
                              !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
            if (text) {
                typed += Sanitized(key->text());
                continue;
            }
        }
        flush();
        // sendEvent goes through event(), so with FFormer null the key reaches HandleKey and an
        // input method event reaches inputMethodEvent.
        QCoreApplication::sendEvent(this, event.get());
    }
    flush();
    FOpenGroup = 0;
}

bool PictureMemo::event(QEvent* event) {
    // Accepting the ShortcutOverride of a key the editor handles keeps application shortcuts bound
    // to that key from firing, so the key arrives here as a key press.
    if (HoldOrRefuse(event)) return true;
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (Claims(key) || key->key() == Qt::Key_Backspace || key->matches(QKeySequence::Delete) ||
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool PictureMemo::viewportEvent(QEvent* event) {
    // Viewport events, the mouse, drags and context menus among them, pass HoldOrRefuse first.
    return HoldOrRefuse(event) || QAbstractScrollArea::viewportEvent(event);
}

void PictureMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's size decides how many lines fit and how far the text scrolls across.
    FitScrollBars();
}

void PictureMemo::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    FitScrollBars();
}

void PictureMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font makes every advance and height stale; all lines are measured again so Widest
        // and the scroll ranges follow.
        ForgetMeasures();
        FLines->Remeasure(Measure());
        FitScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

// Scrolling repaints the whole view instead of moving pixels; lines are drawn from TopLine and the
// horizontal value.
void PictureMemo::scrollContentsBy(int, int) { viewport()->update(); }

void PictureMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    // A selection takes the colours of the focus.
    viewport()->update();
}

void PictureMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    FBlink.stop();
    FCursorOn = false;
    viewport()->update();
}

void PictureMemo::RestartBlink() {
    // The cursor shows at once, then toggles every half flash period: a flash time of 1000 ms
    // toggles every 500 ms. Under 2 no timer runs and the cursor stays on.
    const int flash = QApplication::cursorFlashTime();
    FCursorOn = hasFocus();
    if (hasFocus() && flash >= 2) {
        FBlink.start(flash / 2, this);
    } else {
        FBlink.stop();
    }
    RepaintLines(FCursor.Line, FCursor.Line);
}

void PictureMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FBlink.timerId()) {
        FCursorOn = !FCursorOn;
        RepaintLines(FCursor.Line, FCursor.Line);
    } else if (event->timerId() == FAutoScroll.timerId()) {
        // Selecting past the edge of the view scrolls towards the mouse.
        const QRect view = viewport()->rect();
        if (FLastMouse.y() < view.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (FLastMouse.y() > view.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (FLastMouse.x() < view.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (FLastMouse.x() > view.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Every 100 ms the view steps towards the mouse on each edge it is past, and the selection
        // follows the point under the mouse.
        MoveCursor(PlaceAt(FLastMouse), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void PictureMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A plain press inside the selection may start a drag, decided when the mouse moves or is
    // released; any other press puts the cursor there, Shift extending the selection.
    const TextPlace place = PlaceAt(event->position());
    const TextPlace from = std::min(FCursor, FAnchor);
    const TextPlace to = std::max(FCursor, FAnchor);
    // The press counts as inside the selection from its start up to, but not at, its end.
    FMayDrag = !ShowsPart() && HasSelection() && !(event->modifiers() & Qt::ShiftModifier) &&
               from <= place && place < to;
    FPressedAt = event->position().toPoint();
    if (FMayDrag) return;
    FSelecting = true;
    MoveCursor(place, event->modifiers() & Qt::ShiftModifier);
}

void PictureMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    if (FMayDrag) {
        // Moves shorter than the platform's drag distance do not start the drag.
        if ((at - FPressedAt).manhattanLength() < QApplication::startDragDistance()) return;
        FMayDrag = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(MimeDataOfSelection());
        const TextPlace from = std::min(FCursor, FAnchor);
        const TextPlace to = std::max(FCursor, FAnchor);
        // exec runs until the drop ends; a drop inside this editor records its own steps through
        // dropEvent, which a changed step count shows.
        const std::size_t stepsBefore = FSteps.size();
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        // Moved elsewhere: the text goes from here. (A move within the editor was done by its
        // drop.)
        if (action == Qt::MoveAction && drag->target() != viewport() &&
            FSteps.size() == stepsBefore) {
            // The source text goes as a step of its own; `from` and `to` were taken before exec.
            Apply(from, to, {}, Step::Kind::Other);
        }
        return;
    }
    if (!FSelecting) return;
    // The last point is kept for the auto-scroll timer.
    FLastMouse = at;
    if (viewport()->rect().contains(at)) {
        FAutoScroll.stop();
    } else if (!FAutoScroll.isActive()) {
        // Outside the view a timer keeps extending the selection while the mouse is still.
        FAutoScroll.start(100, this);
    }
    MoveCursor(PlaceAt(event->position()), true);
}

void PictureMemo::mouseReleaseEvent(QMouseEvent* event) {
    FAutoScroll.stop();
    if (FMayDrag) {
        // A click in the selection without a drag puts the cursor there.
        FMayDrag = false;
        // A click in the selection that became no drag moves the cursor there and clears the
        // selection.
        MoveCursor(PlaceAt(event->position()), false);
    }
    FSelecting = false;
    // A middle click pastes the system's selection at the click, on platforms that have one.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection() &&
        !ShowsPart()) {
        MoveCursor(PlaceAt(event->position()), false);
        InsertFromMimeData(QApplication::clipboard()->mimeData(QClipboard::Selection));
    }
}

void PictureMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects the word or blank run under the pointer, with the cursor at its end.
    if (event->button() != Qt::LeftButton) return;
    const auto [from, to] = WordAt(PlaceAt(event->position()));
    FAnchor = from;
    MoveCursor(to, true);
}

void PictureMemo::contextMenuEvent(QContextMenuEvent* event) {
    // The menu blocks in exec until it closes, and the actions run inside it. While a part is
    // shown it does not open, since HoldOrRefuse takes the event.
    QMenu menu(this);
    const auto add = [&menu](const char* text, QKeySequence::StandardKey key, bool enabled,
                             auto handler) {
        QString caption = EditorText(text);
        const QKeySequence shortcut(key);
        // The shortcut follows a tab in the caption, where QMenu shows it as the shortcut;
        // UnknownKey gives an empty sequence, so Delete shows none.
        if (!shortcut.isEmpty()) caption += u'\t' + shortcut.toString(QKeySequence::NativeText);
        QAction* action = menu.addAction(caption, handler);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, CanUndo(), [this] { Undo(); });
    add("&Redo", QKeySequence::Redo, CanRedo(), [this] { Redo(); });
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, HasSelection(), [this] { Cut(); });
    add("&Copy", QKeySequence::Copy, HasSelection(), [this] { Copy(); });
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    add("&Paste", QKeySequence::Paste, clipboard != nullptr && clipboard->hasText(),
        [this] { Paste(); });
    add("Delete", QKeySequence::UnknownKey, HasSelection(), [this] { ReplaceSelection({}); });
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, true, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

void PictureMemo::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying text are taken; FDropping turns on the drop marker that PaintLine draws.
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    FDropping = true;
    event->acceptProposedAction();
}

void PictureMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const TextPlace before = FDropPlace;
    // The old and new marker lines are both repainted, so the old marker is wiped.
    FDropPlace = PlaceAt(event->position());
    RepaintLines(std::min(before.Line, FDropPlace.Line), std::max(before.Line, FDropPlace.Line));
    event->acceptProposedAction();
}

void PictureMemo::dragLeaveEvent(QDragLeaveEvent*) {
    FDropping = false;
    viewport()->update();
}

void PictureMemo::dropEvent(QDropEvent* event) {
    // Drops the dragged text at the point as one undo group. A move of this editor's own selection
    // first removes it and shifts the drop place by what was removed; a drop inside the moved
    // selection does nothing.
    FDropping = false;
    const std::string text = Sanitized(event->mimeData()->text());
    TextPlace place = PlaceAt(event->position());
    FOpenGroup = ++FGroups;
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        const TextPlace from = std::min(FCursor, FAnchor);
        const TextPlace to = std::max(FCursor, FAnchor);
        if (from <= place && place <= to) {
            FOpenGroup = 0;
            event->ignore();
            return;
        }
        Apply(from, to, {}, Step::Kind::Other);
        // The text after the moved piece moved up with it.
        if (to <= place) {
            if (place.Line == to.Line) {
                // Example: moving (2,3)-(2,8) to (2,12) puts it at (2,7); moving (2,3)-(4,1) to
                // (4,5) puts it at (2,7), and to (6,5) at (4,5).
                place = {from.Line, from.Column + place.Column - to.Column};
            } else {
                place.Line -= to.Line - from.Line;
            }
        }
    }
    Apply(place, place, text, Step::Kind::Other);
    // With the anchor at the insertion's start the dropped text stays selected, the cursor after
    // it.
    FAnchor = place;
    FOpenGroup = 0;
    event->acceptProposedAction();
    viewport()->update();
}

// ---- Painting

// Asks for a paint of the lines [from, to] that are in view, across the width of the view.
void PictureMemo::RepaintLines(std::ptrdiff_t from, std::ptrdiff_t to) {
    const int height = viewport()->height();
    double top = TopOfView();
    double first = height;
    double last = 0;
    // Walks heights down from the top line; lines after `to` or below the view are not needed.
    for (std::ptrdiff_t line = TopLine(); line < FLines->LineCount() && line <= to; ++line) {
        if (top > height) break;
        const double bottom = top + LineHeight(line);
        if (line >= from) {
            first = std::min(first, top);
            last = std::max(last, bottom);
        }
        top = bottom;
    }
    // No line of the range is in view: nothing to repaint.
    if (last <= first) return;
    const int y = static_cast<int>(std::floor(first));
    viewport()->update(0, y, viewport()->width(), static_cast<int>(std::ceil(last)) - y);
}

void PictureMemo::paintEvent(QPaintEvent* event) {
    // Paints each line that meets the damaged area, adding heights down from the top line until
    // the view's bottom.
    QPainter painter(viewport());
    QRect area = event->rect();
    // The right margin stays clean of a selection that reaches the end of the widest line.
    const double widest = FLines->Widest() + 2 * Margin;
    // The right clip edge is where the content's right margin begins (at least the view's width)
    // plus the cursor's width, so a cursor at the end of the widest line still shows.
    const int maxX = static_cast<int>(-horizontalScrollBar()->value() +
                                      std::max<double>(viewport()->width(), widest) - Margin +
                                      std::max(1, FCursorWidth));
    area.setRight(std::min(area.right(), maxX));
    painter.setClipRect(area);
    painter.setFont(font());
    double top = TopOfView();
    for (std::ptrdiff_t line = TopLine(); line < FLines->LineCount(); ++line) {
        const double height = LineHeight(line);
        if (top + height >= area.top() && top <= area.bottom()) PaintLine(painter, line, top, area);
        top += height;
        if (top > viewport()->height()) break;
    }
}

// A line's characters in view, its selection over it, and the cursor where it stands in it.
void PictureMemo::PaintLine(QPainter& painter, std::ptrdiff_t line, double top, const QRect& area) {
    // Colours follow the palette's groups: disabled, active with focus, inactive otherwise.
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    const QPalette& colours = palette();
    const double x0 = TextLeft();
    const LineShape& shape = ShapeOf(line);
    const double baseline = top + shape.Baseline;

    // Text being composed stands at the cursor as if it were typed there.
    std::string composed;
    std::string_view text = FLines->Line(line);
    // Composed text shifts the line's characters, so the cached stops no longer fit; a shape with
    // a single stop at 0 makes VisibleOf walk from the line's start.
    LineShape composedShape;
    const bool composing = !FPreedit.isEmpty() && line == FCursor.Line;
    if (composing) {
        const std::string preedit = FPreedit.toStdString();
        composed.reserve(text.size() + preedit.size());
        composed.append(text.substr(0, static_cast<std::size_t>(FCursor.Column)));
        composed.append(preedit);
        composed.append(text.substr(static_cast<std::size_t>(FCursor.Column)));
        text = composed;
        composedShape.StopXs = {0};
        composedShape.StopBytes = {0};
    }
    const Visible visible =
        VisibleOf(text, composing ? composedShape : shape, area.left() - x0, area.right() + 1 - x0);
    // Maps a byte column to an x in the view through the visible characters; a column past them
    // maps to the last x.
    const auto xOf = [&visible, x0](std::ptrdiff_t column) {
        const auto at = std::lower_bound(visible.Bytes.begin(), visible.Bytes.end(), column);
        if (at == visible.Bytes.end()) return x0 + visible.Xs.back();
        return x0 + visible.Xs[static_cast<std::size_t>(at - visible.Bytes.begin())];
    };
    // Draws the characters between two columns in runs between tabs, which only move the pen.
    const auto draw = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        // Each run is drawn as one string from its first character's x, so Qt places the rest; a
        // tab ends a run and is skipped, and the next run starts from its own x.
        const std::size_t first =
            std::lower_bound(visible.Bytes.begin(), visible.Bytes.end(), from) -
            visible.Bytes.begin();
        const std::size_t last = std::lower_bound(visible.Bytes.begin(), visible.Bytes.end(), to) -
                                 visible.Bytes.begin();
        for (std::size_t run = first; run < last && run + 1 < visible.Bytes.size();) {
            std::size_t end = run;
            while (end < last && end + 1 < visible.Bytes.size() &&
                   visible.Text[visible.Units[end]] != u'\t') {
                ++end;
            }
            if (end > run) {
                painter.drawText(
                    QPointF(x0 + visible.Xs[run], baseline),
                    visible.Text.mid(visible.Units[run], visible.Units[end] - visible.Units[run]));
            }
            run = end + 1;
        }
    };
    painter.setPen(colours.color(group, QPalette::Text));
    // All visible text goes down in the text colour first; the selection redraws its part over it.
    draw(0, static_cast<std::ptrdiff_t>(text.size()));

    if (composing) {
        // The input method's formats over the composed text: underlines, as it asks for them.
        for (const QInputMethodEvent::Attribute& format : FPreeditFormats) {
            const QTextCharFormat look = format.value.value<QTextFormat>().toCharFormat();
            if (look.underlineStyle() == QTextCharFormat::NoUnderline && !look.fontUnderline()) {
                continue;
            }
            const QString part = FPreedit.mid(format.start, format.length);
            // Input method offsets count UTF-16 units in the preedit; their UTF-8 lengths turn
            // them into byte columns. A format from 1 of length 1 over "あい" spans bytes Column + 3
            // to Column + 6.
            const std::ptrdiff_t from =
                FCursor.Column +
                static_cast<std::ptrdiff_t>(FPreedit.left(format.start).toStdString().size());
            const std::ptrdiff_t to = from + static_cast<std::ptrdiff_t>(part.toStdString().size());
            const double y = baseline + QFontMetricsF(font(), viewport()).underlinePos();
            painter.drawLine(QPointF(xOf(from), y), QPointF(xOf(to), y));
        }
    }

    // The selection over this line; past the line's end it shows a blank's width wide.
    const TextPlace from = std::min(FCursor, FAnchor);
    const TextPlace to = std::max(FCursor, FAnchor);
    // No selection is drawn on the line being composed.
    if (from != to && from.Line <= line && line <= to.Line && !composing) {
        const std::ptrdiff_t start = line == from.Line ? from.Column : 0;
        const std::ptrdiff_t end =
            line == to.Line ? to.Column : static_cast<std::ptrdiff_t>(text.size());
        // The selection is clipped to the span of the visible characters.
        const double x1 = std::max<double>(xOf(start), x0 + visible.Xs.front());
        double x2 = std::min<double>(xOf(end), x0 + visible.Xs.back());
        // On a line the selection runs past, one blank's width beyond the line's end marks its
        // line break as selected, when that end is in view.
        if (line < to.Line && visible.Bytes.back() == static_cast<std::ptrdiff_t>(text.size())) {
            x2 += QFontMetricsF(font(), viewport()).horizontalAdvance(u' ');
        }
        const QRectF selected(x1, top, x2 - x1, shape.Height);
        if (selected.width() > 0) {
            painter.fillRect(selected.toAlignedRect(), colours.brush(group, QPalette::Highlight));
            painter.save();
            // The selected characters are drawn again in the highlight text colour, clipped to the
            // selection, so a character partly inside it changes colour only there.
            painter.setClipRect(selected.intersected(QRectF(area)));
            painter.setPen(colours.color(group, QPalette::HighlightedText));
            draw(start, end);
            painter.restore();
        }
    }

    // The cursor, or where a drop would put the text.
    const bool showCursor = FCursorOn && hasFocus() && FCursorWidth > 0 && line == FCursor.Line &&
                            (!composing || FPreeditCursor >= 0);
    // The cursor shows in its blink phase, with focus and a positive width, unless the input
    // method hid its composing cursor.
    if (showCursor) {
        std::ptrdiff_t column = FCursor.Column;
        // While composing, the cursor stands inside the preedit, at the input method's cursor
        // turned into bytes.
        if (composing) {
            column +=
                static_cast<std::ptrdiff_t>(FPreedit.left(FPreeditCursor).toStdString().size());
        }
        // A cursor outside the visible characters is not drawn in this paint.
        if (column >= visible.Bytes.front() && column <= visible.Bytes.back()) {
            painter.fillRect(QRectF(xOf(column), top, FCursorWidth, shape.Height),
                             colours.color(group, QPalette::Text));
        }
    }
    // The drop marker is one pixel wide, whatever the cursor's width.
    if (FDropping && line == FDropPlace.Line && FDropPlace.Column >= visible.Bytes.front() &&
        FDropPlace.Column <= visible.Bytes.back()) {
        painter.fillRect(QRectF(xOf(FDropPlace.Column), top, 1, shape.Height),
                         colours.color(group, QPalette::Text));
    }
}

}  // namespace quillmere
