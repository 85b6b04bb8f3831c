#pragma once

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>

namespace quillmere {

class MemoLayout;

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

    // Replaces the whole text, with no undo step, and lays out no line for it. (Called through
    // a QPlainTextEdit pointer the text shows the same; Qt then lays out the cursor's line.)
    void setPlainText(const QString& text);

protected:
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
    bool OwnRows() const;
    void FitScrollBars();
    QTextBlock BlockAt(qreal y) const;
    QTextBlock PageAbove() const;
    void PaintComposing(QPainter& painter, const QTextBlock& block, QPointF offset,
                        const QRect& area,
                        const QAbstractTextDocumentLayout::PaintContext& context);

    MemoLayout* FLayout = nullptr;
};

}  // namespace quillmere
