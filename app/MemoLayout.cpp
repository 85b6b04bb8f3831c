#include "MemoLayout_p.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QTextLayout>

#include "PlainTextMemo.h"

namespace quillmere {

bool MemoLayout::OwnRows() const {
    return document()->defaultTextOption().wrapMode() == QTextOption::NoWrap;
}

QRectF MemoLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!OwnRows() || !block.isValid() || block.layout()->lineCount() > 0 ||
        (FMeasureOnly == 0 && FMemo != nullptr && FMemo->textCursor().block() == block)) {
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }
    if (!block.isVisible()) return {};
    const MeasuredRow& row = RowOf(block);
    const qreal margin = document()->documentMargin();
    QRectF rect(0, 0, row.Width + 2 * margin, row.Height);
    if (!block.next().isValid()) rect.adjust(0, 0, 0, margin);
    return rect;
}

QSizeF MemoLayout::documentSize() const {
    // Qt's own width counts only the lines it has laid out, and may keep that of a line
    // since shortened or joined to another.
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    if (OwnRows()) size.setWidth(FWidest);
    return size;
}

const MeasuredRow& MemoLayout::RowOf(const QTextBlock& block) const {
    auto* row = dynamic_cast<MeasuredRow*>(block.userData());
    if (row == nullptr || row->Length != block.length()) {
        row = new MeasuredRow;
        const QString text = block.text();
        Measure(text.constData(), text.size(), *row);
        row->Length = block.length();
        QTextBlock(block).setUserData(row);
    }
    return *row;
}

qreal MemoLayout::After(const QChar* text, qsizetype size, qsizetype i, qreal x) const {
    const char16_t c = text[i].unicode();
    if (c == u'\t') return NextTab(x);
    if (!QChar::isSurrogate(c)) return x + BmpAdvance(c);
    return x + SurrogateAdvance(text, size, i);
}

qreal MemoLayout::After(const QString& text, qsizetype i, qreal x) const {
    return After(text.constData(), text.size(), i, x);
}

std::vector<std::unique_ptr<MeasuredRow>> MemoLayout::MeasureLines(const QString& text) const {
    std::vector<std::unique_ptr<MeasuredRow>> rows;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    while (true) {
        auto row = std::make_unique<MeasuredRow>();
        const qsizetype end = lineStart + Measure(data + lineStart, size - lineStart, *row);
        rows.push_back(std::move(row));
        if (end >= size) break;
        lineStart = end + (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? 2 : 1);
    }
    return rows;
}

void MemoLayout::Premeasure(const QString& text) {
    FPremeasured = MeasureLines(text);
    FUsePremeasured = true;
}

void MemoLayout::TakePremeasured() {
    FUsePremeasured = false;
    std::size_t next = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && next < FPremeasured.size();
         block = block.next()) {
        std::unique_ptr<MeasuredRow>& row = FPremeasured[next++];
        if (row->Length == block.length()) block.setUserData(row.release());
    }
    FPremeasured.clear();
    UpdateWidest();
}

void MemoLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    // The measures of changed lines go first: Qt's own handling of the change reads them.
    QTextBlock block = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(from + charsAdded);
    for (; block.isValid(); block = block.next()) {
        block.setUserData(nullptr);
        if (block == last) break;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    if (!FUsePremeasured) UpdateWidest();
}

void MemoLayout::UpdateWidest() {
    if (!OwnRows()) return;
    const qreal before = FWidest;
    ForgetIfFontChanged();
    const qreal margin = document()->documentMargin();
    FWidest = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block.isVisible()) FWidest = std::max(FWidest, RowOf(block).Width + 2 * margin);
    }
    if (FWidest != before) emit documentSizeChanged(documentSize());
}

qreal MemoLayout::BmpAdvance(char16_t c) const {
    qreal& advance = FBmp[c];
    if (advance < 0) advance = Metrics().horizontalAdvance(QString(QChar(c)));
    return advance;
}

qreal MemoLayout::SurrogateAdvance(const QChar* text, qsizetype size, qsizetype i) const {
    const char16_t c = text[i].unicode();
    if (QChar::isLowSurrogate(c)) return 0;
    char32_t code = c;
    qsizetype length = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
        length = 2;
    }
    const auto known = FOthers.constFind(code);
    if (known != FOthers.constEnd()) return *known;
    const qreal advance = Metrics().horizontalAdvance(QString(text + i, length));
    FOthers.insert(code, advance);
    return advance;
}

qreal MemoLayout::NextTab(qreal x) const {
    qreal tab = document()->defaultTextOption().tabStopDistance();
    if (tab <= 0) tab = 80;
    return (std::floor(x / tab) + 1) * tab;
}

QFontMetricsF MemoLayout::Metrics() const {
    return QFontMetricsF(document()->defaultFont(), paintDevice());
}

bool MemoLayout::EndsLine(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1;
}

qsizetype MemoLayout::Measure(const QChar* text, qsizetype size, MeasuredRow& row) const {
    ForgetIfFontChanged();
    row.Stops.clear();
    std::vector<char32_t>& distinct = FDistinct;
    distinct.clear();
    const auto note = [&distinct](char32_t c) {
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    };
    qreal x = 0;
    qsizetype i = 0;
    bool ended = false;
    while (!ended && i < size) {
        if (i % StopSpacing == 0) row.Stops.push_back(x);
        const qsizetype chunkEnd = std::min(size, (i / StopSpacing + 1) * StopSpacing);
        while (i < chunkEnd) {
            const char16_t c = text[i].unicode();
            if (EndsLine(c)) {
                ended = true;
                break;
            }
            if (c == u'\t' || QChar::isSurrogate(c)) {
                char32_t code = c;
                if (QChar::isHighSurrogate(c) && i + 1 < size) {
                    code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                }
                if (!QChar::isLowSurrogate(c)) note(code);
                x = After(text, size, i, x);
                ++i;
                continue;
            }
            // Picture text comes in runs of one character: a run costs one multiplication.
            qsizetype runEnd = i + 1;
            while (runEnd < chunkEnd && text[runEnd].unicode() == c) ++runEnd;
            note(c);
            x += BmpAdvance(c) * static_cast<qreal>(runEnd - i);
            i = runEnd;
        }
    }
    row.Length = static_cast<int>(i + 1);
    row.Width = x;

    // A line is as high as the fonts of its characters make it: measured once for every
    // set of distinct characters, from a line of those characters laid out by Qt. Lines of
    // a picture mostly have the set of the line before.
    std::sort(distinct.begin(), distinct.end());
    if (distinct == FLastDistinct) {
        row.Height = FLastHeight.first;
        row.Baseline = FLastHeight.second;
        return i;
    }
    const QString key = QString::fromUcs4(distinct.data(), static_cast<qsizetype>(distinct.size()));
    auto known = FHeights.constFind(key);
    if (known == FHeights.constEnd()) {
        QTextLayout sample(key, document()->defaultFont(), paintDevice());
        sample.setTextOption(document()->defaultTextOption());
        sample.beginLayout();
        QTextLine line = sample.createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(qreal(INT_MAX));
        sample.endLayout();
        // A line's block is as high as the line, a negative leading not taken off: that
        // applies only between the lines of one block, and a line here is a block of one line.
        known = FHeights.insert(key, {line.height(), line.ascent()});
    }
    FLastDistinct = distinct;
    FLastHeight = *known;
    row.Height = known->first;
    row.Baseline = known->second;
    return i;
}

void MemoLayout::ForgetIfFontChanged() const {
    if (FFont == document()->defaultFont()) return;
    FFont = document()->defaultFont();
    FBmp.assign(FBmp.size(), -1);
    FOthers.clear();
    FHeights.clear();
    FLastDistinct.clear();
}

// Part of a line's text, [from, to), read character by character: neither a copy of the whole
// line nor a text cursor, whose every move itemises the line.
QString LinePart(const QTextBlock& block, int from, int to) {
    const QTextDocument* document = block.document();
    QString part(std::max(0, to - from), Qt::Uninitialized);
    for (int i = from; i < to; ++i) part[i - from] = document->characterAt(block.position() + i);
    return part;
}

// The x of a column of a line, from the start of its text.
qreal XOfColumn(const MemoLayout& layout, const QTextBlock& block, int column) {
    const MeasuredRow& row = layout.RowOf(block);
    if (row.Stops.empty()) return 0;
    const qsizetype stop = std::min<qsizetype>(column / StopSpacing, row.Stops.size() - 1);
    const QString part = LinePart(block, static_cast<int>(stop * StopSpacing), column);
    qreal x = row.Stops[static_cast<std::size_t>(stop)];
    for (qsizetype i = 0; i < part.size(); ++i) x = layout.After(part, i, x);
    return x;
}

// The column of a line nearest to an x, as a click there would find it.
int ColumnNearest(const MemoLayout& layout, const QTextBlock& block, qreal x) {
    const MeasuredRow& row = layout.RowOf(block);
    const int length = block.length() - 1;
    if (row.Stops.empty()) return 0;
    const auto after = std::upper_bound(row.Stops.begin(), row.Stops.end(), x);
    const qsizetype stop = after == row.Stops.begin() ? 0 : after - row.Stops.begin() - 1;
    const int from = static_cast<int>(stop * StopSpacing);
    const QString part = LinePart(block, from, std::min<int>(length, from + 2 * StopSpacing));
    qreal left = row.Stops[static_cast<std::size_t>(stop)];
    for (qsizetype i = 0; i < part.size(); ++i) {
        const qreal right = layout.After(part, i, left);
        if (x < (left + right) / 2) return from + static_cast<int>(i);
        left = right;
    }
    return std::min<int>(length, from + static_cast<int>(part.size()));
}

}  // namespace quillmere
