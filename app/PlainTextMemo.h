#pragma once

#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace quillmere {

class MemoLayout;
struct MeasuredRow;

// The editor area. Picture text is plain text: every copy (the copy command, Ctrl+C, the
// context menu, a drag) offers only text/plain, never a rich-text flavour whose reader may
// collapse the runs of blanks that draw the picture.
//
// Picture text has few distinct characters on lines of up to millions of them. Without
// wrapping, the editor measures a line from per-character advances and paints only the rows and
// columns in view; Qt's text layout is built only for the line the text cursor is in (and the
// one under the mouse or the cursor's next stop), as editing needs it.
class PlainTextMemo final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainTextMemo)

public:
    explicit PlainTextMemo(QWidget* parent = nullptr);
    ~PlainTextMemo() override;

    // Replaces the whole text, with no undo step, and lays out no line for it. (Qt's
    // setPlainText shows it the same, but lays out the cursor's line.)
    void ShowText(const QString& text);

    // Shows `part`, the start of a text still being made, in place of the text shown so far,
    // which is kept aside. Until ShowWhole or KeepFormer ends the part, the editor can be
    // scrolled but not changed: editing and copying act on the whole text, never on a part.
    // Keys typed meanwhile are held and replayed on the whole text; a click, drop or menu is
    // refused. Either way WholeWanted tells that someone waits.
    void ShowPart(const QString& part);

    // Ends a part with the whole text, made elsewhere in a document that the editor takes over
    // (one with no layout yet, in this thread). `text` is the document's text in one piece.
    void ShowWhole(std::unique_ptr<QTextDocument> document, const QString& text);

    // Ends a part with the text shown before it.
    void KeepFormer();

    bool ShowsPart() const { return FFormer != nullptr; }

signals:
    void WholeWanted();

public:
    // Whether every line of `text`, shown from the left, reaches the right edge of the view; and
    // whether its lines reach the bottom edge.
    bool ReachesRight(const QString& text) const;
    bool ReachesBottom(const QString& text) const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Shows a new document, with no layout yet, in the editor's font and text options; `text`,
    // when given, is its text in one piece, measured before the layout reads the document.
    void Adopt(QTextDocument* document, const QString* text = nullptr);
    void Install(QTextDocument* document, MemoLayout* layout);
    bool HoldOrRefuse(QEvent* event);
    void ScrollTo(QPoint values);
    std::vector<std::unique_ptr<MeasuredRow>> LinesOf(const QString& text) const;
    bool OwnRows() const;
    void FitScrollBars();
    void RepaintSelection();
    void UpdateLines(int from, int to);
    QTextBlock BlockAt(qreal y) const;
    QTextBlock PageAbove() const;
    void PaintLine(QPainter& painter, const QTextBlock& block, const QRectF& rect,
                   const QRect& area, const QAbstractTextDocumentLayout::PaintContext& context);
    void PaintComposing(QPainter& painter, const QTextBlock& block, QPointF offset,
                        const QRect& area,
                        const QAbstractTextDocumentLayout::PaintContext& context);

    MemoLayout* FLayout = nullptr;
    QTextDocument* FFormer = nullptr;            // while a part is shown: the text shown before it
    std::vector<std::unique_ptr<QEvent>> FHeld;  // keys typed while a part is shown
    QTextCursor FShownSelection;                 // the selection as last asked to be painted
};

}  // namespace quillmere
