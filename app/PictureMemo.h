#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QString>

#include "PictureLines.h"

class QMenu;
class QMimeData;

namespace quillmere {

// The editor area: a plain-text editor built for picture text, whose pictures run to millions of
// lines or to lines of millions of characters. It keeps the text compact (PictureLines, about a
// byte a character), lays out and paints only the lines in view, measures a line by summing its
// characters' advances (picture text is never shaped), and costs by what an edit changes. It
// edits anywhere, selects, copies, cuts, pastes, drags and drops, undoes and redoes, and takes
// input methods; it never wraps. Every copy offers only text/plain.
//
// It looks as Qt's plain-text editor does with the same font, colours, margin and scroll bars
// (the vertical one counts lines, the horizontal one pixels), and style sheets style it by its
// own class name, quillmere--PictureMemo.
class PictureMemo final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureMemo)

public:
    explicit PictureMemo(QWidget* parent = nullptr);
    ~PictureMemo() override;

    // Replaces the whole text, with no undo step; the cursor goes to the start.
    void ShowText(const QString& text);
    void ShowLines(std::unique_ptr<PictureLines> lines);

    // Shows `part`, the start of a text still being made, in place of the text shown so far,
    // which is kept aside. Until ShowWhole or KeepFormer ends the part, the editor can be
    // scrolled, clicked and selected in, but not changed: keys typed meanwhile are held and
    // replayed, as one edit, on the whole text where the cursor then stands (the part is the top
    // left of the whole, so a place in it is the same place in the whole); a drop or a menu is
    // refused. Either way WholeWanted tells that someone waits.
    void ShowPart(const QString& part);

    // Ends a part with the whole text, made elsewhere (measured with FrozenMeasure).
    void ShowWhole(std::unique_ptr<PictureLines> lines);

    // Ends a part with the text shown before it.
    void KeepFormer();

    bool ShowsPart() const { return FFormer != nullptr; }

    // How the editor measures the given characters, fixed now: for measuring elsewhere, on any
    // thread, a text made only of them (and line breaks and tabs).
    LineMeasure FrozenMeasure(std::u32string_view characters);

    // The whole text, and the selected text; line breaks are "\n".
    QString Text() const;
    QString SelectedText() const;
    const PictureLines& Lines() const { return *FLines; }

    // The cursor and the other end of the selection (the same place when nothing is selected).
    TextPlace Cursor() const { return FCursor; }
    TextPlace Anchor() const { return FAnchor; }
    bool HasSelection() const { return FCursor != FAnchor; }
    void SetCursor(TextPlace cursor, TextPlace anchor);

    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    bool CanUndo() const { return FUndone > 0; }
    bool CanRedo() const { return FUndone < FSteps.size(); }

    // The caret's width in pixels; 0 hides it.
    void SetCursorWidth(int width);

    // Whether every line of `text`, shown from the left, reaches the right edge of the view; and
    // whether its lines reach the bottom edge.
    bool ReachesRight(const QString& text);
    bool ReachesBottom(const QString& text);

signals:
    void WholeWanted();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What the editor knows of one line in view: measured once, dropped when the line changes.
    struct LineShape {
        double Height = 0;
        double Baseline = 0;         // from the top of the line
        std::vector<double> StopXs;  // x of characters 0, StopSpacing, 2 × StopSpacing, ...
        std::vector<std::uint32_t> StopBytes;  // and where they start in the line's text
    };

    // The characters of one line that a paint covers, with their places and x.
    struct Visible {
        QString Text;                       // the characters, as UTF-16
        std::vector<std::ptrdiff_t> Bytes;  // each one's column, then the column after the last
        std::vector<double> Xs;             // each one's x, then the x after the last
        std::vector<qsizetype> Units;       // where each one starts in Text, then Text's size
    };

    // One change of the text, as undo and redo apply it.
    struct Step {
        TextPlace From;
        std::string Removed;
        std::string Inserted;
        TextPlace CursorBefore;
        TextPlace AnchorBefore;
        std::uint64_t Group = 0;  // steps of one group are undone together
        // Characters typed, or removed by Backspace or Delete, one at a time: the next step of
        // the same kind that goes on from this one joins it.
        enum class Kind { Other, Typing, Backspace, Delete } Joins = Kind::Other;
    };

    void Install(std::unique_ptr<PictureLines> lines);
    bool HoldOrRefuse(QEvent* event);
    void ReplayHeld();

    // The text's own measures.
    double AdvanceOf(char32_t c);
    LineMeasure Measure();
    std::pair<double, double> HeightOf(std::u32string distinct);
    const LineShape& ShapeOf(std::ptrdiff_t line);
    void ForgetShapes(std::ptrdiff_t from, std::ptrdiff_t to, std::ptrdiff_t shift);
    void ForgetMeasures();
    double LineHeight(std::ptrdiff_t line) { return ShapeOf(line).Height; }
    double XOf(std::ptrdiff_t line, std::ptrdiff_t column);
    std::ptrdiff_t ColumnNearest(std::ptrdiff_t line, double x);
    Visible VisibleOf(std::string_view text, const LineShape& shape, double left, double right);

    // Geometry of the view.
    double TopOfView() const;  // y of the top line's top
    double TextLeft() const;   // x where lines start
    std::ptrdiff_t TopLine() const;
    TextPlace PlaceAt(QPointF point);
    void FitScrollBars();
    void EnsureCursorVisible();
    int VisibleLinesDownFrom(std::ptrdiff_t line);
    QRectF CursorRect();

    // Editing.
    void ReplaceSelection(const std::string& text, Step::Kind kind = Step::Kind::Other);
    void Apply(TextPlace from, TextPlace to, const std::string& text, Step::Kind kind);
    void AfterChange(std::ptrdiff_t firstLine, std::ptrdiff_t lastLineBefore,
                     std::ptrdiff_t lastLineAfter);
    void MoveCursor(TextPlace place, bool select, bool keepX = false);
    TextPlace NextCharacter(TextPlace place) const;
    TextPlace PreviousCharacter(TextPlace place) const;
    TextPlace NextWord(TextPlace place) const;
    TextPlace PreviousWord(TextPlace place) const;
    std::pair<TextPlace, TextPlace> WordAt(TextPlace place) const;
    void MoveVertically(int lines, bool select);
    bool HandleKey(QKeyEvent* event);
    bool Claims(QKeyEvent* event) const;
    QMimeData* MimeDataOfSelection() const;
    void InsertFromMimeData(const QMimeData* data);
    std::string Sanitized(const QString& text) const;
    void RestartBlink();
    void RepaintLines(std::ptrdiff_t from, std::ptrdiff_t to);
    void PaintLine(QPainter& painter, std::ptrdiff_t line, double top, const QRect& area);

    std::unique_ptr<PictureLines> FLines;
    std::unique_ptr<PictureLines> FFormer;  // while a part is shown: the text shown before it
    QFont FPartFont;  // the font of the moment a part was shown, which its whole is measured in
    TextPlace FFormerCursor;
    TextPlace FFormerAnchor;
    std::vector<std::unique_ptr<QEvent>> FHeld;  // keys typed while a part is shown

    TextPlace FCursor;
    TextPlace FAnchor;
    double FWantedX = -1;  // the x the cursor keeps moving up and down; below 0: its own
    QString FPreedit;      // text being composed in an input method, shown at the cursor
    int FPreeditCursor = 0;
    QList<QInputMethodEvent::Attribute> FPreeditFormats;

    std::vector<Step> FSteps;
    std::size_t FUndone = 0;  // steps [0, FUndone) are done; the rest can be redone
    std::uint64_t FGroups = 0;
    std::uint64_t FOpenGroup = 0;  // while a group is open, its number

    QFont FMeasuredFont;  // the font that the advances and heights below belong to
    std::vector<double> FBmp;
    std::shared_ptr<const std::array<double, 128>> FAscii;
    QHash<char32_t, double> FOthers;
    QHash<QString, std::pair<double, double>> FHeights;
    std::unordered_map<std::ptrdiff_t, LineShape> FShapes;

    int FCursorWidth = 1;
    bool FCursorOn = false;
    QBasicTimer FBlink;
    QBasicTimer FAutoScroll;
    QPoint FLastMouse;
    bool FSelecting = false;  // the left button went down in the text and selects as it moves
    bool FMayDrag = false;    // the left button went down in the selection
    QPoint FPressedAt;
    bool FDropping = false;
    TextPlace FDropPlace;
};

}  // namespace quillmere
