#include "PlainTextMemo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace quillmere {

namespace {

// Every StopSpacing-th character of a line keeps its x, so that finding the columns in view
// walks at most this many characters before them.
constexpr qsizetype StopSpacing = 256;

// What the editor knows of one line without Qt's text layout: measured once, dropped when the
// line changes.
struct Row final : QTextBlockUserData {
    int Length = -1;           // the line's length, its break included, when measured
    qreal Width = 0;           // the text's advance
    qreal Height = 0;          // the line's height as Qt's layout makes it, leading included
    qreal Baseline = 0;        // from the top of the line: the ascent, the leading lies below
    std::vector<qreal> Stops;  // x of characters 0, StopSpacing, 2 × StopSpacing, ...
};

}  // namespace

// The document layout of the editor. Without wrapping a line is measured here instead of being
// laid out: Qt lays out (shapes, itemises) only the line the text cursor is in, and lines the
// editor asks for, because editing reads their lines.
class MemoLayout final : public QPlainTextDocumentLayout {
public:
    explicit MemoLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    const PlainTextMemo* FMemo = nullptr;  // whose cursor's line Qt may lay out; none when null
    int FMeasureOnly = 0;                  // while above 0, Qt lays out no line at all

    bool OwnRows() const {
        return document()->defaultTextOption().wrapMode() == QTextOption::NoWrap;
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (!OwnRows() || !block.isValid() || block.layout()->lineCount() > 0 ||
            (FMeasureOnly == 0 && FMemo != nullptr && FMemo->textCursor().block() == block)) {
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        }
        if (!block.isVisible()) return {};
        const Row& row = RowOf(block);
        const qreal margin = document()->documentMargin();
        QRectF rect(0, 0, row.Width + 2 * margin, row.Height);
        if (!block.next().isValid()) rect.adjust(0, 0, 0, margin);
        return rect;
    }

    QSizeF documentSize() const override {
        // Qt's own width counts only the lines it has laid out, and may keep that of a line
        // since shortened or joined to another.
        QSizeF size = QPlainTextDocumentLayout::documentSize();
        if (OwnRows()) size.setWidth(FWidest);
        return size;
    }

    const Row& RowOf(const QTextBlock& block) const {
        auto* row = dynamic_cast<Row*>(block.userData());
        if (row == nullptr || row->Length != block.length()) {
            row = new Row;
            const QString text = block.text();
            Measure(text.constData(), text.size(), *row);
            row->Length = block.length();
            QTextBlock(block).setUserData(row);
        }
        return *row;
    }

    // The x just after character i of a line's text that starts at x.
    qreal After(const QChar* text, qsizetype size, qsizetype i, qreal x) const {
        const char16_t c = text[i].unicode();
        if (c == u'\t') return NextTab(x);
        if (!QChar::isSurrogate(c)) return x + BmpAdvance(c);
        return x + SurrogateAdvance(text, size, i);
    }
    qreal After(const QString& text, qsizetype i, qreal x) const {
        return After(text.constData(), text.size(), i, x);
    }

    // Measures the lines of a whole text about to replace the document's, where it lies in one
    // piece, rather than copying every line out of the document afterwards.
    void Premeasure(const QString& text) {
        FPremeasured.clear();
        const QChar* data = text.constData();
        const qsizetype size = text.size();
        qsizetype lineStart = 0;
        while (true) {
            auto row = std::make_unique<Row>();
            const qsizetype end = lineStart + Measure(data + lineStart, size - lineStart, *row);
            FPremeasured.push_back(std::move(row));
            if (end >= size) break;
            lineStart =
                end + (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n' ? 2 : 1);
        }
        FUsePremeasured = true;
    }

    // Hands the measures to the lines they belong to, once the text is in the document.
    void TakePremeasured() {
        FUsePremeasured = false;
        std::size_t next = 0;
        for (QTextBlock block = document()->firstBlock();
             block.isValid() && next < FPremeasured.size(); block = block.next()) {
            std::unique_ptr<Row>& row = FPremeasured[next++];
            if (row->Length == block.length()) block.setUserData(row.release());
        }
        FPremeasured.clear();
        UpdateWidest();
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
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

private:
    void UpdateWidest() {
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

    qreal BmpAdvance(char16_t c) const {
        qreal& advance = FBmp[c];
        if (advance < 0) advance = Metrics().horizontalAdvance(QString(QChar(c)));
        return advance;
    }

    // A surrogate pair advances by its high half; a low half alone adds nothing.
    qreal SurrogateAdvance(const QChar* text, qsizetype size, qsizetype i) const {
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

    qreal NextTab(qreal x) const {
        qreal tab = document()->defaultTextOption().tabStopDistance();
        if (tab <= 0) tab = 80;
        return (std::floor(x / tab) + 1) * tab;
    }

    QFontMetricsF Metrics() const {
        return QFontMetricsF(document()->defaultFont(), paintDevice());
    }

    // The characters that end a line when plain text goes into a document.
    static bool EndsLine(char16_t c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == 0xFDD0 ||
               c == 0xFDD1;
    }

    // Measures the line at the start of text, up to its first line end or the end of text;
    // returns its length.
    qsizetype Measure(const QChar* text, qsizetype size, Row& row) const {
        ForgetIfFontChanged();
        row.Stops.clear();
        QList<char32_t> distinct;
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
                    if (!QChar::isLowSurrogate(c) && !distinct.contains(code))
                        distinct.append(code);
                    x = After(text, size, i, x);
                    ++i;
                    continue;
                }
                // Picture text comes in runs of one character: a run costs one multiplication.
                qsizetype runEnd = i + 1;
                while (runEnd < chunkEnd && text[runEnd].unicode() == c) ++runEnd;
                if (!distinct.contains(c)) distinct.append(c);
                x += BmpAdvance(c) * static_cast<qreal>(runEnd - i);
                i = runEnd;
            }
        }
        row.Length = static_cast<int>(i + 1);
        row.Width = x;

        // A line is as high as the fonts of its characters make it: measured once for every
        // set of distinct characters, from a line of those characters laid out by Qt.
        std::sort(distinct.begin(), distinct.end());
        const QString key = QString::fromUcs4(distinct.constData(), distinct.size());
        auto known = FHeights.constFind(key);
        if (known == FHeights.constEnd()) {
            QTextLayout sample(key, document()->defaultFont(), paintDevice());
            sample.setTextOption(document()->defaultTextOption());
            sample.beginLayout();
            QTextLine line = sample.createLine();
            line.setLeadingIncluded(true);
            line.setLineWidth(qreal(INT_MAX));
            sample.endLayout();
            qreal height = line.height();
            if (line.leading() < 0) height += std::ceil(line.leading());
            known = FHeights.insert(key, {height, line.ascent()});
        }
        row.Height = known->first;
        row.Baseline = known->second;
        return i;
    }

    void ForgetIfFontChanged() const {
        if (FFont == document()->defaultFont()) return;
        FFont = document()->defaultFont();
        FBmp.assign(FBmp.size(), -1);
        FOthers.clear();
        FHeights.clear();
    }

    mutable QFont FFont;  // the font the advances below belong to
    mutable std::vector<qreal> FBmp = std::vector<qreal>(0x10000, -1);  // negative: not measured
    mutable QHash<char32_t, qreal> FOthers;
    mutable QHash<QString, std::pair<qreal, qreal>> FHeights;  // by a line's distinct characters
    std::vector<std::unique_ptr<Row>> FPremeasured;
    bool FUsePremeasured = false;
    qreal FWidest = 0;
};

namespace {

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
QString LinePart(const QTextBlock& block, int from, int to) {
    const QTextDocument* document = block.document();
    QString part(std::max(0, to - from), Qt::Uninitialized);
    for (int i = from; i < to; ++i) part[i - from] = document->characterAt(block.position() + i);
    return part;
}

// The x of a column of a line, from the start of its text.
qreal XOfColumn(const MemoLayout& layout, const QTextBlock& block, int column) {
    const Row& row = layout.RowOf(block);
    if (row.Stops.empty()) return 0;
    const qsizetype stop = std::min<qsizetype>(column / StopSpacing, row.Stops.size() - 1);
    const QString part = LinePart(block, static_cast<int>(stop * StopSpacing), column);
    qreal x = row.Stops[static_cast<std::size_t>(stop)];
    for (qsizetype i = 0; i < part.size(); ++i) x = layout.After(part, i, x);
    return x;
}

// The column of a line nearest to an x, as a click there would find it.
int ColumnNearest(const MemoLayout& layout, const QTextBlock& block, qreal x) {
    const Row& row = layout.RowOf(block);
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

}  // namespace

PlainTextMemo::PlainTextMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Only the style strategy is set here; the family and size still come from the window.
    QFont strategy;
    strategy.setStyleStrategy(QFont::PreferNoShaping);
    setFont(strategy);

    auto* document = new QTextDocument(this);
    FLayout = new MemoLayout(document);
    FLayout->setPaintDevice(viewport());
    document->setDocumentLayout(FLayout);
    document->setDefaultFont(font());
    setDocument(document);
    FLayout->FMemo = this;
    connect(FLayout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PlainTextMemo::FitScrollBars);
}

PlainTextMemo::~PlainTextMemo() { FLayout->FMemo = nullptr; }

bool PlainTextMemo::OwnRows() const { return FLayout != nullptr && FLayout->OwnRows(); }

void PlainTextMemo::setPlainText(const QString& text) {
    {
        const MeasureOnly measureOnly(FLayout);
        if (OwnRows()) FLayout->Premeasure(text);
        QPlainTextEdit::setPlainText(text);
        if (OwnRows()) FLayout->TakePremeasured();
    }
    FitScrollBars();
}

// Qt's vertical range counts the lines that fit below the last one from laid-out lines; here a
// line not laid out counts as the one line it is without wrapping.
void PlainTextMemo::FitScrollBars() {
    if (!OwnRows() || centerOnScroll() || !isVisible()) return;
    const MeasureOnly measureOnly(FLayout);
    QTextDocument* doc = document();
    const qreal visible = viewport()->rect().height() - doc->documentMargin() - 1;
    qreal y = 0;
    int fromBottom = 0;
    for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible()) continue;
        y += blockBoundingRect(block).height();
        if (y > visible) break;
        ++fromBottom;
    }
    verticalScrollBar()->setRange(0, std::max(0, doc->lineCount() - fromBottom));
    verticalScrollBar()->setPageStep(fromBottom);
}

void PlainTextMemo::resizeEvent(QResizeEvent* event) {
    if (!OwnRows() || event->oldSize().width() == event->size().width()) {
        QPlainTextEdit::resizeEvent(event);
        FitScrollBars();
        return;
    }
    // Without wrapping a new width changes no line: the base class is told of the new height
    // alone, so that it fits the scroll bars without laying every shown line out again.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    {
        const MeasureOnly measureOnly(FLayout);
        QPlainTextEdit::resizeEvent(&sameWidth);
    }
    FitScrollBars();
}

void PlainTextMemo::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    FitScrollBars();
}

void PlainTextMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    FitScrollBars();
}

void PlainTextMemo::scrollContentsBy(int dx, int dy) {
    const MeasureOnly measureOnly(FLayout);
    QPlainTextEdit::scrollContentsBy(dx, dy);
}

// The line the cursor moves to next is laid out first, so that it keeps its x.
void PlainTextMemo::keyPressEvent(QKeyEvent* event) {
    if (!OwnRows()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor before = textCursor();
    if (event->matches(QKeySequence::MoveToPreviousLine) ||
        event->matches(QKeySequence::SelectPreviousLine)) {
        FLayout->ensureBlockLayout(before.block().previous());
    } else if (event->matches(QKeySequence::MoveToNextLine) ||
               event->matches(QKeySequence::SelectNextLine)) {
        FLayout->ensureBlockLayout(before.block().next());
    }
    if (event->matches(QKeySequence::MoveToPreviousPage) ||
        event->matches(QKeySequence::SelectPreviousPage)) {
        FLayout->ensureBlockLayout(PageAbove());
    }
    const bool select = event->matches(QKeySequence::SelectNextPage) ||
                        event->matches(QKeySequence::SelectPreviousPage);
    const bool page = select || event->matches(QKeySequence::MoveToNextPage) ||
                      event->matches(QKeySequence::MoveToPreviousPage);
    const qreal x = page ? XOfColumn(*FLayout, before.block(), before.positionInBlock()) : 0;
    QPlainTextEdit::keyPressEvent(event);
    if (!page) return;
    // A page away, the lines passed are not laid out and the cursor lands at the start of its
    // line: it goes to the x it had, as on a laid-out line.
    QTextCursor after = textCursor();
    const QTextBlock block = after.block();
    if (block == before.block()) return;
    after.setPosition(block.position() + ColumnNearest(*FLayout, block, x),
                      select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(after);
}

// The line a page up starts the view with: Qt reads its lines to choose the top line.
QTextBlock PlainTextMemo::PageAbove() const {
    const MeasureOnly measureOnly(FLayout);
    QRectF visible = QRectF(viewport()->rect()).translated(-contentOffset());
    visible.translate(0, -visible.height());
    QTextBlock block = firstVisibleBlock();
    for (qreal h = 0; h >= visible.top() && block.previous().isValid();) {
        block = block.previous();
        h -= blockBoundingRect(block).height();
    }
    return block;
}

QTextBlock PlainTextMemo::BlockAt(qreal y) const {
    const MeasureOnly measureOnly(FLayout);
    qreal top = contentOffset().y();
    QTextBlock block = firstVisibleBlock();
    for (; block.isValid(); block = block.next()) {
        const qreal height = blockBoundingRect(block).height();
        if (y < top + height || !block.next().isValid()) break;
        top += height;
    }
    return block;
}

// The line under the mouse is laid out first, so that Qt finds the character there.
void PlainTextMemo::mousePressEvent(QMouseEvent* event) {
    if (OwnRows()) FLayout->ensureBlockLayout(BlockAt(event->position().y()));
    QPlainTextEdit::mousePressEvent(event);
}

void PlainTextMemo::mouseMoveEvent(QMouseEvent* event) {
    if (OwnRows() && event->buttons() != Qt::NoButton) {
        FLayout->ensureBlockLayout(BlockAt(event->position().y()));
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

void PlainTextMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OwnRows()) FLayout->ensureBlockLayout(BlockAt(event->position().y()));
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

// A line holding text being composed in an input method is laid out by Qt anyway: Qt draws
// it, the composed text and its formats included.
void PlainTextMemo::PaintComposing(QPainter& painter, const QTextBlock& block, QPointF offset,
                                   const QRect& area,
                                   const QAbstractTextDocumentLayout::PaintContext& context) {
    QTextLayout* layout = block.layout();
    const int position = block.position();
    QList<QTextLayout::FormatRange> selections;
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
        const int start = selection.cursor.selectionStart() - position;
        const int end = selection.cursor.selectionEnd() - position;
        if (start < block.length() && end > 0 && end > start) {
            selections.append({start, end - start, selection.format});
        }
    }
    layout->draw(&painter, offset, selections, area);
    if (context.cursorPosition < -1) {
        layout->drawCursor(&painter, offset,
                           layout->preeditAreaPosition() - (context.cursorPosition + 2),
                           cursorWidth());
    } else if (context.cursorPosition >= position &&
               context.cursorPosition < position + block.length()) {
        layout->drawCursor(&painter, offset, context.cursorPosition - position, cursorWidth());
    }
}

// Paints as QPlainTextEdit does, but only the characters in view, at the x their advances give.
void PlainTextMemo::paintEvent(QPaintEvent* event) {
    if (!OwnRows() || (document()->isEmpty() && !placeholderText().isEmpty())) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    const MeasureOnly measureOnly(FLayout);
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    QRect area = event->rect();
    const QRect viewportRect = viewport()->rect();
    const qreal margin = document()->documentMargin();
    const qreal widest = FLayout->documentSize().width();
    // The right margin stays clean of a selection that reaches the end of the widest line.
    const int maxX = static_cast<int>(offset.x() + std::max<qreal>(viewportRect.width(), widest) -
                                      margin + cursorWidth());
    area.setRight(std::min(area.right(), maxX));
    painter.setClipRect(area);
    painter.setFont(document()->defaultFont());
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    const QColor textColour = context.palette.text().color();
    painter.setPen(textColour);
    const bool showCursor =
        !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const qreal blankWidth =
        QFontMetricsF(document()->defaultFont(), viewport()).horizontalAdvance(u' ');

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        const bool inView =
            block.isVisible() && rect.bottom() >= area.top() && rect.top() <= area.bottom();
        if (inView && !block.layout()->preeditAreaText().isEmpty()) {
            PaintComposing(painter, block, offset, area, context);
        } else if (inView) {
            const Row& row = FLayout->RowOf(block);
            const qreal x0 = offset.x() + margin;
            const qreal left = area.left() - x0;
            const qreal right = area.right() + 1 - x0;
            const int length = block.length() - 1;

            // The characters in view, [first, last), and the x of each from first to last.
            const auto stopAt = [&row](qreal x) {
                const auto after = std::upper_bound(row.Stops.begin(), row.Stops.end(), x);
                return after == row.Stops.begin() ? qsizetype(0)
                                                  : qsizetype(after - row.Stops.begin() - 1);
            };
            const qsizetype from = row.Stops.empty() ? 0 : stopAt(left) * StopSpacing;
            const qsizetype to =
                row.Stops.empty() ? 0
                                  : std::min<qsizetype>(length, (stopAt(right) + 1) * StopSpacing);
            const QString part = LinePart(block, static_cast<int>(from), static_cast<int>(to));
            qreal x =
                row.Stops.empty() ? 0 : row.Stops[static_cast<std::size_t>(from / StopSpacing)];
            qsizetype i = 0;
            while (i < part.size() && FLayout->After(part, i, x) <= left)
                x = FLayout->After(part, i++, x);
            const qsizetype first = i;
            std::vector<qreal> xs{x};
            while (i < part.size() && x < right) {
                x = FLayout->After(part, i++, x);
                xs.push_back(x);
            }
            const qsizetype last = i;
            const auto xOf = [&](qsizetype column) {  // column relative to part, clamped to view
                return x0 + xs[static_cast<std::size_t>(std::clamp(column, first, last) - first)];
            };
            const qreal baseline = rect.top() + row.Baseline;
            // Tabs only move the pen: the text is drawn in runs between them.
            const auto drawRun = [&](qsizetype begin, qsizetype end) {
                for (qsizetype runStart = begin; runStart < end;) {
                    qsizetype runEnd = runStart;
                    while (runEnd < end && part[runEnd] != u'\t') ++runEnd;
                    if (runEnd > runStart) {
                        painter.drawText(QPointF(xOf(runStart), baseline),
                                         part.mid(runStart, runEnd - runStart));
                    }
                    runStart = runEnd + 1;
                }
            };
            drawRun(first, last);

            const int position = block.position();
            for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
                const qsizetype start = selection.cursor.selectionStart() - position - from;
                const qsizetype end = selection.cursor.selectionEnd() - position - from;
                if (start >= end || start > last || end < first) continue;
                qreal x1 = xOf(start);
                qreal x2 = xOf(end);
                // A selection over the line break shows as a blank's width past the text.
                if (end + from > length && last + from == length) x2 += blankWidth;
                const QRectF selected(x1, rect.top(), x2 - x1, row.Height);
                if (selected.width() <= 0) continue;
                painter.fillRect(selected.toAlignedRect(), selection.format.background());
                painter.save();
                painter.setClipRect(selected.intersected(QRectF(area)));
                if (selection.format.hasProperty(QTextFormat::ForegroundBrush)) {
                    painter.setPen(selection.format.foreground().color());
                }
                drawRun(std::max(start, first), std::min(end, last));
                painter.restore();
            }

            const qsizetype cursor = context.cursorPosition - position - from;
            if (showCursor && context.cursorPosition >= position &&
                context.cursorPosition < position + block.length() && cursor >= first &&
                cursor <= last) {
                painter.fillRect(QRectF(xOf(cursor), rect.top(), cursorWidth(), row.Height),
                                 textColour);
            }
        }
        offset.ry() += rect.height();
        if (offset.y() > viewportRect.height()) break;
    }
}

QMimeData* PlainTextMemo::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

}  // namespace quillmere
