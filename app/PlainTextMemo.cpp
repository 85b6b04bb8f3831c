#include "PlainTextMemo.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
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

#include "MemoLayout_p.h"

namespace quillmere {

namespace {

// Keys typed while a part is shown that are replayed on the whole text.
constexpr std::size_t MaxHeldKeys = 10000;

}  // namespace

PlainTextMemo::PlainTextMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Only the style strategy is set here; the family and size still come from the window.
    QFont strategy;
    strategy.setStyleStrategy(QFont::PreferNoShaping);
    setFont(strategy);
    Adopt(new QTextDocument(this));
    connect(this, &QPlainTextEdit::selectionChanged, this, &PlainTextMemo::RepaintSelection);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &PlainTextMemo::RepaintSelection);
}

PlainTextMemo::~PlainTextMemo() {
    disconnect(this, nullptr, this, nullptr);
    FLayout->SetEditor(nullptr);
}

void PlainTextMemo::Adopt(QTextDocument* document, const QString* text) {
    document->setParent(this);
    document->setDefaultFont(font());
    document->setDefaultTextOption(this->document()->defaultTextOption());
    auto* layout = new MemoLayout(document);
    layout->setPaintDevice(viewport());
    const MeasureOnly measureOnly(layout);
    // A text is measured where it lies in one piece, before the layout reads the document.
    if (text != nullptr && layout->OwnRows()) layout->Premeasure(*text);
    document->setDocumentLayout(layout);
    Install(document, layout);
    if (text != nullptr && layout->OwnRows()) layout->TakePremeasured();
}

// Shows a document that already has its layout; the scroll bars are the caller's to fit.
void PlainTextMemo::Install(QTextDocument* document, MemoLayout* layout) {
    if (FLayout != nullptr) {
        FLayout->SetEditor(nullptr);
        // Qt brings the new document's cursor into view as it shows it, reading the lines of
        // the cursor's line, which are not laid out yet: from the top the cursor is in view.
        ScrollTo({0, 0});
    }
    FLayout = layout;
    {
        const MeasureOnly measureOnly(FLayout);
        // A document kept aside missed any change of the editor's font.
        if (document->defaultFont() != font()) document->setDefaultFont(font());
        setDocument(document);
    }
    FLayout->SetEditor(this);
    // Connected after Qt's editor, which connects itself anew to every document it shows: the
    // scroll bars fitted here are the ones that stay.
    disconnect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
               &PlainTextMemo::FitScrollBars);
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PlainTextMemo::FitScrollBars);
}

// Scroll bar values: pixels across, lines down.
void PlainTextMemo::ScrollTo(QPoint values) {
    const MeasureOnly measureOnly(FLayout);
    horizontalScrollBar()->setValue(values.x());
    verticalScrollBar()->setValue(values.y());
}

bool PlainTextMemo::OwnRows() const { return FLayout != nullptr && FLayout->OwnRows(); }

void PlainTextMemo::ShowText(const QString& text) {
    {
        const MeasureOnly measureOnly(FLayout);
        if (OwnRows()) FLayout->Premeasure(text);
        QPlainTextEdit::setPlainText(text);
        if (OwnRows()) FLayout->TakePremeasured();
    }
    FitScrollBars();
}

void PlainTextMemo::ShowPart(const QString& part) {
    QTextDocument* const shown = document();
    Adopt(new QTextDocument(this));
    ShowText(part);
    if (FFormer == nullptr) {
        FFormer = shown;
    } else {
        delete shown;  // an earlier part
    }
}

void PlainTextMemo::ShowWhole(std::unique_ptr<QTextDocument> made, const QString& text) {
    QTextDocument* const shown = document();
    // A part and its whole look the same from where the part was scrolled to.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    Adopt(made.release(), &text);
    FitScrollBars();
    ScrollTo(scrolled);
    if (shown != FFormer) delete shown;
    delete FFormer;
    FFormer = nullptr;
    for (const std::unique_ptr<QEvent>& held : std::exchange(FHeld, {})) {
        QCoreApplication::sendEvent(this, held.get());
    }
}

void PlainTextMemo::KeepFormer() {
    if (FFormer == nullptr) return;
    QTextDocument* const part = document();
    Install(FFormer, static_cast<MemoLayout*>(FFormer->documentLayout()));
    FitScrollBars();
    delete part;
    FFormer = nullptr;
    FHeld.clear();  // typed for a text that did not come
}

// The measures of the lines of a text, but the empty one after a last line break.
std::vector<std::unique_ptr<MeasuredRow>> PlainTextMemo::LinesOf(const QString& text) const {
    std::vector<std::unique_ptr<MeasuredRow>> rows = FLayout->MeasureLines(text);
    if (rows.size() > 1 && rows.back()->Length == 1) rows.pop_back();
    return rows;
}

bool PlainTextMemo::ReachesRight(const QString& text) const {
    const qreal right = viewport()->width() - document()->documentMargin();
    const auto rows = LinesOf(text);
    return std::all_of(rows.begin(), rows.end(),
                       [right](const auto& row) { return row->Width >= right; });
}

bool PlainTextMemo::ReachesBottom(const QString& text) const {
    const qreal bottom = viewport()->height() - document()->documentMargin();
    qreal height = 0;
    for (const auto& row : LinesOf(text)) height += row->Height;
    return height >= bottom;
}

// While a part is shown, keys are held for the whole text and whatever else would change or
// copy the text is refused; scrolling and painting go on. True when the event was taken here.
bool PlainTextMemo::HoldOrRefuse(QEvent* event) {
    if (FFormer == nullptr) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Not claimed for the editor: the window's shortcuts (Esc among them) still work.
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            // A key held down or a pasting input method sends many; more than a person types
            // before the whole text comes are dropped.
            if (FHeld.size() < MaxHeldKeys) FHeld.emplace_back(event->clone());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
    }
    event->accept();
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        event->ignore();  // nothing can be dropped here now
    }
    emit WholeWanted();
    return true;
}

bool PlainTextMemo::event(QEvent* event) {
    if (HoldOrRefuse(event)) return true;
    const bool taken = QPlainTextEdit::event(event);
    // The highlight takes the colours of the focus; Qt paints again only what it knows of.
    if (OwnRows() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) UpdateLines(cursor.selectionStart(), cursor.selectionEnd());
    }
    return taken;
}

bool PlainTextMemo::viewportEvent(QEvent* event) {
    return HoldOrRefuse(event) || QPlainTextEdit::viewportEvent(event);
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

// Qt asks for a paint of the part of a selection that its own layout knows of: of lines not laid
// out, only their first pixels; across the lines, no wider than the widest line laid out. The
// highlight painted here spans what the lines measure, so the lines a selection leaves or
// reaches are painted again across the view. As Qt does, a selection that keeps its anchor
// paints only the lines between its former and its new end.
void PlainTextMemo::RepaintSelection() {
    const QTextCursor now = textCursor();
    const QTextCursor before = std::exchange(FShownSelection, now);
    // A new document is painted whole.
    if (!OwnRows() || before.isNull() || before.document() != document()) return;
    if (before.hasSelection() && now.hasSelection() && before.anchor() == now.anchor()) {
        UpdateLines(std::min(before.position(), now.position()),
                    std::max(before.position(), now.position()));
        return;
    }
    if (before.hasSelection()) UpdateLines(before.selectionStart(), before.selectionEnd());
    if (now.hasSelection()) UpdateLines(now.selectionStart(), now.selectionEnd());
}

// Asks for a paint of the lines in view that hold any of the positions [from, to], across the
// width of the view. Only the lines in view are looked at.
void PlainTextMemo::UpdateLines(int from, int to) {
    const MeasureOnly measureOnly(FLayout);
    const int height = viewport()->height();
    qreal top = contentOffset().y();
    qreal first = height;
    qreal last = 0;
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (top > height) break;
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.position() + block.length() > from) {
            first = std::min(first, top);
            last = std::max(last, bottom);
        }
        top = bottom;
    }
    if (last <= first) return;
    const int y = static_cast<int>(std::floor(first));
    viewport()->update(0, y, viewport()->width(), static_cast<int>(std::ceil(last)) - y);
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

namespace {

// The characters of one line that a paint covers, [First, Last) of Part (the line's text from
// column From on), with the x of each from First to Last.
struct LineInView {
    QString Part;
    qsizetype From = 0;
    qsizetype First = 0;
    qsizetype Last = 0;
    std::vector<qreal> Xs;
    qreal X0 = 0;  // where the line's text starts in the view

    // The x of a column of Part, clamped to the characters in view.
    qreal XOf(qsizetype column) const {
        return X0 + Xs[static_cast<std::size_t>(std::clamp(column, First, Last) - First)];
    }

    // Draws Part's characters [begin, end) in runs between tabs, which only move the pen.
    void Draw(QPainter& painter, qreal baseline, qsizetype begin, qsizetype end) const {
        for (qsizetype runStart = begin; runStart < end;) {
            qsizetype runEnd = runStart;
            while (runEnd < end && Part[runEnd] != u'\t') ++runEnd;
            if (runEnd > runStart) {
                painter.drawText(QPointF(XOf(runStart), baseline),
                                 Part.mid(runStart, runEnd - runStart));
            }
            runStart = runEnd + 1;
        }
    }
};

// The characters of a measured line between the x `left` and `right`, from the start of its
// text: found from the nearest stop before them, walking at most StopSpacing characters.
LineInView FindLineInView(const MemoLayout& layout, const QTextBlock& block, const MeasuredRow& row,
                          qreal x0, qreal left, qreal right) {
    LineInView line;
    line.X0 = x0;
    const int length = block.length() - 1;
    const auto stopAt = [&row](qreal x) {
        const auto after = std::upper_bound(row.Stops.begin(), row.Stops.end(), x);
        return after == row.Stops.begin() ? qsizetype(0) : qsizetype(after - row.Stops.begin() - 1);
    };
    line.From = row.Stops.empty() ? 0 : stopAt(left) * StopSpacing;
    const qsizetype to =
        row.Stops.empty() ? 0 : std::min<qsizetype>(length, (stopAt(right) + 1) * StopSpacing);
    line.Part = LinePart(block, static_cast<int>(line.From), static_cast<int>(to));
    qreal x = row.Stops.empty() ? 0 : row.Stops[static_cast<std::size_t>(line.From / StopSpacing)];
    qsizetype i = 0;
    while (i < line.Part.size() && layout.After(line.Part, i, x) <= left) {
        x = layout.After(line.Part, i++, x);
    }
    line.First = i;
    line.Xs.push_back(x);
    while (i < line.Part.size() && x < right) {
        x = layout.After(line.Part, i++, x);
        line.Xs.push_back(x);
    }
    line.Last = i;
    return line;
}

}  // namespace

// A line's text in view, its selections over it, and the cursor where it stands in it.
void PlainTextMemo::PaintLine(QPainter& painter, const QTextBlock& block, const QRectF& rect,
                              const QRect& area,
                              const QAbstractTextDocumentLayout::PaintContext& context) {
    const MeasuredRow& row = FLayout->RowOf(block);
    const qreal x0 = contentOffset().x() + document()->documentMargin();
    const LineInView line =
        FindLineInView(*FLayout, block, row, x0, area.left() - x0, area.right() + 1 - x0);
    const qreal baseline = rect.top() + row.Baseline;
    line.Draw(painter, baseline, line.First, line.Last);

    const int position = block.position();
    const int length = block.length() - 1;
    const qreal blankWidth =
        QFontMetricsF(document()->defaultFont(), viewport()).horizontalAdvance(u' ');
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
        const qsizetype start = selection.cursor.selectionStart() - position - line.From;
        const qsizetype end = selection.cursor.selectionEnd() - position - line.From;
        if (start >= end || start > line.Last || end < line.First) continue;
        const qreal x1 = line.XOf(start);
        qreal x2 = line.XOf(end);
        // A selection over the line break shows as a blank's width past the text.
        if (end + line.From > length && line.Last + line.From == length) x2 += blankWidth;
        const QRectF selected(x1, rect.top(), x2 - x1, row.Height);
        if (selected.width() <= 0) continue;
        painter.fillRect(selected.toAlignedRect(), selection.format.background());
        painter.save();
        painter.setClipRect(selected.intersected(QRectF(area)));
        if (selection.format.hasProperty(QTextFormat::ForegroundBrush)) {
            painter.setPen(selection.format.foreground().color());
        }
        line.Draw(painter, baseline, std::max(start, line.First), std::min(end, line.Last));
        painter.restore();
    }

    const bool showCursor =
        !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const qsizetype cursor = context.cursorPosition - position - line.From;
    if (showCursor && context.cursorPosition >= position &&
        context.cursorPosition < position + block.length() && cursor >= line.First &&
        cursor <= line.Last) {
        painter.fillRect(QRectF(line.XOf(cursor), rect.top(), cursorWidth(), row.Height),
                         context.palette.text().color());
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
    painter.setPen(context.palette.text().color());

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        const bool inView =
            block.isVisible() && rect.bottom() >= area.top() && rect.top() <= area.bottom();
        if (inView && !block.layout()->preeditAreaText().isEmpty()) {
            PaintComposing(painter, block, offset, area, context);
        } else if (inView) {
            PaintLine(painter, block, rect, area, context);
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
