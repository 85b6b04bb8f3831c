#pragma once

// The editor's document layout and what its painting and cursor moves share with it; only
// PlainTextMemo.cpp and MemoLayout.cpp use this.

#include <memory>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPlainTextDocumentLayout>
#include <QString>
#include <QTextBlock>

namespace quillmere {

class PlainTextMemo;

// Every StopSpacing-th character of a line keeps its x, so that finding the columns in view
// walks at most this many characters before them.
constexpr qsizetype StopSpacing = 256;

// What the editor knows of one line without Qt's text layout: measured once, dropped when the
// line changes.
struct MeasuredRow final : QTextBlockUserData {
    int Length = -1;           // the line's length, its break included, when measured
    qreal Width = 0;           // the text's advance
    qreal Height = 0;          // the line's height as Qt's layout makes it, leading included
    qreal Baseline = 0;        // from the top of the line: the ascent, the leading lies below
    std::vector<qreal> Stops;  // x of characters 0, StopSpacing, 2 × StopSpacing, ...
};

// The document layout of the editor. Without wrapping a line is measured here instead of being
// laid out: Qt lays out (shapes, itemises) only the line the text cursor is in, and lines the
// editor asks for, because editing reads their lines.
class MemoLayout final : public QPlainTextDocumentLayout {
public:
    explicit MemoLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    // The editor whose text cursor's line Qt may lay out; none when null.
    void SetEditor(const PlainTextMemo* memo) { FMemo = memo; }

    bool OwnRows() const;
    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;
    const MeasuredRow& RowOf(const QTextBlock& block) const;

    // The x just after character i of a line's text that starts at x.
    qreal After(const QChar* text, qsizetype size, qsizetype i, qreal x) const;
    qreal After(const QString& text, qsizetype i, qreal x) const;

    // The measures of every line of a text, as it would be in the document.
    std::vector<std::unique_ptr<MeasuredRow>> MeasureLines(const QString& text) const;

    // Measures the lines of a whole text about to replace the document's, where it lies in one
    // piece, rather than copying every line out of the document afterwards.
    void Premeasure(const QString& text);

    // Hands the measures to the lines they belong to, once the text is in the document.
    void TakePremeasured();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void UpdateWidest();
    qreal BmpAdvance(char16_t c) const;

    // A surrogate pair advances by its high half; a low half alone adds nothing.
    qreal SurrogateAdvance(const QChar* text, qsizetype size, qsizetype i) const;

    qreal NextTab(qreal x) const;
    QFontMetricsF Metrics() const;

    // The characters that end a line when plain text goes into a document.
    static bool EndsLine(char16_t c);

    // Measures the line at the start of text, up to its first line end or the end of text;
    // returns its length.
    qsizetype Measure(const QChar* text, qsizetype size, MeasuredRow& row) const;

    void ForgetIfFontChanged() const;

    mutable QFont FFont;  // the font the advances below belong to
    mutable std::vector<qreal> FBmp = std::vector<qreal>(0x10000, -1);  // negative: not measured
    mutable QHash<char32_t, qreal> FOthers;
    mutable QHash<QString, std::pair<qreal, qreal>> FHeights;  // by a line's distinct characters
    mutable std::vector<char32_t> FDistinct;      // the characters of the line being measured
    mutable std::vector<char32_t> FLastDistinct;  // those of the line measured last, sorted,
    mutable std::pair<qreal, qreal> FLastHeight;  // and its height and baseline
    friend class MeasureOnly;
    const PlainTextMemo* FMemo = nullptr;
    int FMeasureOnly = 0;  // while above 0, Qt lays out no line at all
    std::vector<std::unique_ptr<MeasuredRow>> FPremeasured;
    bool FUsePremeasured = false;
    qreal FWidest = 0;
};

// Qt lays out no line while one lives.
class MeasureOnly final {
public:
    explicit MeasureOnly(MemoLayout* layout) : FLayout(layout) { ++FLayout->FMeasureOnly; }
    ~MeasureOnly() { --FLayout->FMeasureOnly; }
    MeasureOnly(const MeasureOnly&) = delete;
    MeasureOnly& operator=(const MeasureOnly&) = delete;

private:
    MemoLayout* FLayout;
};

// Part of a line's text, [from, to), read character by character: neither a copy of the whole
// line nor a text cursor, whose every move itemises the line.
QString LinePart(const QTextBlock& block, int from, int to);

// The x of a column of a line, from the start of its text.
qreal XOfColumn(const MemoLayout& layout, const QTextBlock& block, int column);

// The column of a line nearest to an x, as a click there would find it.
int ColumnNearest(const MemoLayout& layout, const QTextBlock& block, qreal x);

}  // namespace quillmere
