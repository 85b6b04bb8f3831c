// The editor area against Qt's own QPlainTextEdit: the same text, font and size must look and
// behave the same, although the editor keeps its text compact and lays out only what is in view.

#include "PictureMemo.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace quillmere_test {
namespace {

// A picture far wider than the editor, drawn with the given fill and blank.
QString WidePicture(const QString& fill, const QString& blank, int rows = 40, int columns = 900) {
    QString picture;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            picture += (column / 7 + row) % 3 == 0 ? fill : blank;
        }
        picture += QLatin1Char('\n');
    }
    return picture;
}

void Prepare(QAbstractScrollArea& editor, const QString& family, int pixelSize = 14) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor.setFont(font);
    if (auto* qt = qobject_cast<QPlainTextEdit*>(&editor))
        qt->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor.resize(400, 300);
    editor.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
}

// Where an editor's cursor and anchor stand, as a line and a column of UTF-16 units.
struct Places {
    int CursorLine, CursorColumn, AnchorLine, AnchorColumn;
    friend bool operator==(const Places&, const Places&) = default;
};

void PrintTo(const Places& p, std::ostream* out) {
    *out << "cursor " << p.CursorLine << ":" << p.CursorColumn << ", anchor " << p.AnchorLine << ":"
         << p.AnchorColumn;
}

int Utf16Column(const quillmere::PictureMemo& memo, quillmere::TextPlace place) {
    const std::string_view line = memo.Lines().Line(place.Line);
    return static_cast<int>(
        QString::fromUtf8(line.data(), static_cast<qsizetype>(place.Column)).size());
}

Places PlacesOf(const quillmere::PictureMemo& memo) {
    return {static_cast<int>(memo.Cursor().Line), Utf16Column(memo, memo.Cursor()),
            static_cast<int>(memo.Anchor().Line), Utf16Column(memo, memo.Anchor())};
}

Places PlacesOf(const QPlainTextEdit& editor) {
    const QTextCursor cursor = editor.textCursor();
    const QTextBlock anchor = editor.document()->findBlock(cursor.anchor());
    return {cursor.blockNumber(), cursor.positionInBlock(), anchor.blockNumber(),
            cursor.anchor() - anchor.position()};
}

void SetCursorWidth(QAbstractScrollArea& editor, int width) {
    if (auto* memo = qobject_cast<quillmere::PictureMemo*>(&editor)) {
        memo->SetCursorWidth(width);
    } else {
        static_cast<QPlainTextEdit&>(editor).setCursorWidth(width);
    }
}

bool HasSelection(QAbstractScrollArea& editor) {
    if (auto* memo = qobject_cast<quillmere::PictureMemo*>(&editor)) return memo->HasSelection();
    return static_cast<QPlainTextEdit&>(editor).textCursor().hasSelection();
}

// The editor and Qt's own editor side by side, each a window of its own.
struct Pair {
    quillmere::PictureMemo Memo;
    QPlainTextEdit Qt;

    Pair(const QString& family, const QString& text, int pixelSize = 14) {
        Prepare(Memo, family, pixelSize);
        Prepare(Qt, family, pixelSize);
        Memo.ShowText(text);
        Qt.setPlainText(text);
        Settle();
    }

    // Qt's editor learns its width from the lines it paints.
    void Settle() {
        for (int i = 0; i < 2; ++i) {
            Memo.viewport()->repaint();
            Qt.viewport()->repaint();
            QApplication::processEvents();
        }
    }

    void ScrollTo(int x, int y) {
        for (QAbstractScrollArea* editor :
             {static_cast<QAbstractScrollArea*>(&Memo), static_cast<QAbstractScrollArea*>(&Qt)}) {
            editor->horizontalScrollBar()->setValue(x);
            editor->verticalScrollBar()->setValue(y);
        }
        Settle();
    }

    // Qt's editor knows the width of the lines it has laid out; the editor knows every line's.
    // The widest line is measured here a third way, by laying every line out.
    int HorizontalMaximum() {
        qreal widest = 0;
        for (QTextBlock block = Qt.document()->firstBlock(); block.isValid();
             block = block.next()) {
            QTextLayout layout(block.text(), Qt.font(), Qt.viewport());
            layout.setTextOption(Qt.document()->defaultTextOption());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(qreal(INT_MAX));
            layout.endLayout();
            widest = std::max(widest, line.naturalTextWidth());
        }
        const qreal margin = Qt.document()->documentMargin();
        return static_cast<int>(widest + 2 * margin) - Qt.viewport()->width();
    }

    void ExpectSameScrollBars() {
        EXPECT_EQ(Memo.horizontalScrollBar()->maximum(), HorizontalMaximum());
        EXPECT_EQ(Memo.horizontalScrollBar()->pageStep(), Qt.horizontalScrollBar()->pageStep());
        EXPECT_EQ(Memo.horizontalScrollBar()->value(), Qt.horizontalScrollBar()->value());
        EXPECT_EQ(Memo.verticalScrollBar()->maximum(), Qt.verticalScrollBar()->maximum());
        EXPECT_EQ(Memo.verticalScrollBar()->pageStep(), Qt.verticalScrollBar()->pageStep());
        EXPECT_EQ(Memo.verticalScrollBar()->value(), Qt.verticalScrollBar()->value());
    }

    void ExpectSameLook() {
        const QImage memo = Memo.viewport()->grab().toImage();
        const QImage qt = Qt.viewport()->grab().toImage();
        EXPECT_EQ(memo, qt);
    }

    // Runs the same input on both editors.
    template <typename Input>
    void Both(Input input) {
        input(static_cast<QAbstractScrollArea&>(Memo));
        input(static_cast<QAbstractScrollArea&>(Qt));
        Settle();
    }

    void ExpectSameState() {
        EXPECT_EQ(Memo.Text(), Qt.toPlainText());
        EXPECT_EQ(PlacesOf(Memo), PlacesOf(Qt));
    }
};

struct Look {
    const char* Family;
    const char* Fill;
    const char* Blank;
    int PixelSize = 14;
};

const std::vector<Look> Looks = {
    {"宋体", "#", " "},
    {"DejaVu Sans", "#", " "},  // the fill and the blank advance differently
    {"宋体", "回", "　"},       // fill characters from another font than the blank
    {"DejaVu Sans", "\t#", "a"},
    {"宋体", "#", " ", 24},  // lines with a negative leading
};

TEST(PictureMemo, KeepsTheWindowsFontAndSkipsShaping) {
    QWidget window;
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    window.setFont(font);
    auto* memo = new quillmere::PictureMemo(&window);
    EXPECT_EQ(memo->font().family(), font.family());
    EXPECT_EQ(memo->font().pixelSize(), 14);
    EXPECT_TRUE(memo->font().styleStrategy() & QFont::PreferNoShaping);
    memo->ShowText("####\n");
    const double narrow = memo->Lines().Widest();
    EXPECT_EQ(narrow, QFontMetricsF(memo->font(), memo->viewport()).horizontalAdvance("####"));
    font.setPixelSize(20);
    window.setFont(font);
    EXPECT_EQ(memo->font().pixelSize(), 20);
    // The text is measured again in the new font.
    EXPECT_GT(memo->Lines().Widest(), narrow);
}

// A wide picture shows pixel for pixel as in Qt's editor, with the same scroll bars, wherever it
// is scrolled to and after a resize.
TEST(PictureMemo, ShowsAWidePictureAsQtsEditorDoes) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Family + std::string(" ") + look.Fill);
        Pair pair(look.Family, WidePicture(look.Fill, look.Blank), look.PixelSize);
        EXPECT_GT(pair.Memo.horizontalScrollBar()->maximum(), 1000);
        EXPECT_GT(pair.Memo.verticalScrollBar()->maximum(), 10);
        pair.ExpectSameScrollBars();
        pair.ExpectSameLook();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1234, 7}, std::pair{100000, 1000}}) {
            SCOPED_TRACE(x);
            pair.ScrollTo(x, y);
            pair.ExpectSameScrollBars();
            pair.ExpectSameLook();
        }
        pair.Both([](QAbstractScrollArea& editor) { editor.resize(333, 222); });
        pair.ExpectSameScrollBars();
        pair.ExpectSameLook();
    }
}

// Clicks, keys, typing and selections land where they land in Qt's editor, and the picture
// shows the same afterwards.
TEST(PictureMemo, EditsAndSelectsAsQtsEditorDoes) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Family + std::string(" ") + look.Fill);
        Pair pair(look.Family, WidePicture(look.Fill, look.Blank), look.PixelSize);
        pair.ScrollTo(777, 5);
        const std::vector<std::pair<const char*, std::function<void(QAbstractScrollArea&)>>> steps =
            {
                {"click",
                 [](QAbstractScrollArea& e) {
                     QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
                 }},
                {"type", [](QAbstractScrollArea& e) { QTest::keyClicks(&e, "xy"); }},
                {"down", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Down); }},
                {"up twice",
                 [](QAbstractScrollArea& e) {
                     QTest::keyClick(&e, Qt::Key_Up);
                     QTest::keyClick(&e, Qt::Key_Up);
                 }},
                {"backspace",
                 [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Backspace); }},
                {"delete", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Delete); }},
                {"select right",
                 [](QAbstractScrollArea& e) {
                     for (int i = 0; i < 5; ++i)
                         QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
                 }},
                {"select down",
                 [](QAbstractScrollArea& e) {
                     QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier);
                 }},
                {"shift click",
                 [](QAbstractScrollArea& e) {
                     QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, {300, 150});
                 }},
                {"drag",
                 [](QAbstractScrollArea& e) {
                     QTest::mousePress(e.viewport(), Qt::LeftButton, {}, {40, 30});
                     QMouseEvent move(QEvent::MouseMove, QPointF(250, 120),
                                      e.viewport()->mapToGlobal(QPointF(250, 120)), Qt::NoButton,
                                      Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(e.viewport(), &move);
                     QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, {250, 120});
                 }},
                {"type over the selection",
                 [](QAbstractScrollArea& e) { QTest::keyClicks(&e, "Z"); }},
                {"compose in an input method",
                 [](QAbstractScrollArea& e) {
                     QInputMethodEvent composing(
                         "ni hao", {{QInputMethodEvent::Cursor, 6, 1, {}},
                                    {QInputMethodEvent::TextFormat, 0, 6, QTextCharFormat()}});
                     QApplication::sendEvent(&e, &composing);
                 }},
                {"commit from an input method",
                 [](QAbstractScrollArea& e) {
                     QInputMethodEvent commit;
                     commit.setCommitString("你好");
                     QApplication::sendEvent(&e, &commit);
                 }},
                {"enter", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Return); }},
                {"end", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_End); }},
                {"home", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Home); }},
                {"ctrl end",
                 [](QAbstractScrollArea& e) {
                     QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
                 }},
            };
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            pair.Both(step);
            pair.ExpectSameState();
            pair.ExpectSameScrollBars();
            // The carets blink apart: compared without them.
            pair.Both([](QAbstractScrollArea& e) { SetCursorWidth(e, 0); });
            pair.ExpectSameLook();
            pair.Both([](QAbstractScrollArea& e) { SetCursorWidth(e, 1); });
        }
    }
}

// A page up or down passes lines Qt has not laid out; the cursor keeps its column all the same.
TEST(PictureMemo, PageUpAndDownKeepTheCursorsColumn) {
    Pair pair("宋体", WidePicture("#", " ", 200));
    pair.ScrollTo(777, 50);
    QTest::mouseClick(pair.Memo.viewport(), Qt::LeftButton, {}, {123, 57});
    const quillmere::TextPlace clicked = pair.Memo.Cursor();
    ASSERT_GT(clicked.Column, 0);
    QTest::keyClick(&pair.Memo, Qt::Key_PageDown);
    const quillmere::TextPlace down = pair.Memo.Cursor();
    EXPECT_GT(down.Line, clicked.Line + 5);
    EXPECT_EQ(down.Column, clicked.Column);
    QTest::keyClick(&pair.Memo, Qt::Key_PageUp, Qt::ShiftModifier);
    const quillmere::TextPlace up = pair.Memo.Cursor();
    EXPECT_LT(up.Line, down.Line - 5);
    EXPECT_EQ(up.Column, clicked.Column);
    EXPECT_EQ(pair.Memo.Anchor(), down);
    EXPECT_GT(pair.Memo.horizontalScrollBar()->value(), 0);
}

// Select all and copy give the whole text as plain text, exactly.
TEST(PictureMemo, SelectAllCopiesTheWholePictureAsPlainText) {
    Pair pair("宋体", WidePicture("回", " "));
    pair.Memo.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&pair.Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&pair.Memo, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(data->text(), WidePicture("回", " "));
    // The clipboard keeps what was copied whatever the editor shows next, edited or new.
    QTest::keyClicks(&pair.Memo, "x");
    pair.Memo.ShowText("another picture\n");
    EXPECT_EQ(QApplication::clipboard()->text(), WidePicture("回", " "));
    // An edited picture is copied as it stands.
    QTest::keyClicks(&pair.Memo, "y");
    QTest::keyClick(&pair.Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&pair.Memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(QApplication::clipboard()->text(), "yanother picture\n");
    pair.Memo.ShowText(WidePicture("回", " "));
    pair.Memo.SelectAll();
    pair.Qt.selectAll();
    pair.Qt.setFocus();
    pair.Both([](QAbstractScrollArea& e) { SetCursorWidth(e, 0); });
    pair.ExpectSameLook();
}

// A picture whose lines have different lengths, so that Qt's editor, knowing the width of the
// lines it has laid out only, may take the picture for narrower than it is.
QString RaggedPicture(const QString& fill, const QString& blank) {
    QString picture;
    for (int row = 0; row < 40; ++row) {
        const int columns = 100 + row * 37 % 60;
        for (int column = 0; column < columns; ++column) {
            picture += (column / 5 + row) % 3 == 0 ? fill : blank;
        }
        picture += QLatin1Char('\n');
    }
    return picture;
}

// The viewport as the window holds it: what the paints asked for so far have left there, not a
// paint made afresh.
QImage Shown(QAbstractScrollArea& editor) {
    QWidget* window = editor.window();
    const QPoint at = editor.viewport()->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), editor.viewport()->width(),
                     editor.viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage Fresh(QAbstractScrollArea& editor) {
    return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two views differ, empty when they do not.
std::string Difference(const QImage& shown, const QImage& fresh) {
    if (shown.size() != fresh.size()) return "sizes differ";
    QRect box;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != fresh.pixel(x, y)) box |= QRect(x, y, 1, 1);
        }
    }
    if (box.isEmpty()) return {};
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(box.width())
        .arg(box.height())
        .arg(box.x())
        .arg(box.y())
        .toStdString();
}

int HighlightedPixels(const QImage& view, const QAbstractScrollArea& editor) {
    const QRgb highlight = editor.palette().color(QPalette::Highlight).rgb();
    int count = 0;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) count += view.pixel(x, y) == highlight ? 1 : 0;
    }
    return count;
}

// A selection shows whole as it is made and leaves no trace of its highlight once cleared, with
// only the paints that the editor asks for itself, as in Qt's editor; also where the lines reach
// past those that Qt has laid out.
TEST(PictureMemo, AClearedSelectionLeavesNoHighlight) {
    using Input = std::function<void(QAbstractScrollArea&)>;
    const std::vector<std::pair<const char*, Input>> selections = {
        {"shift right",
         [](QAbstractScrollArea& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
             for (int i = 0; i < 5; ++i) QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
         }},
        {"shift up",
         [](QAbstractScrollArea& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 157});
             for (int i = 0; i < 3; ++i) QTest::keyClick(&e, Qt::Key_Up, Qt::ShiftModifier);
         }},
        {"shift page down",
         [](QAbstractScrollArea& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
             QTest::keyClick(&e, Qt::Key_PageDown, Qt::ShiftModifier);
         }},
        {"shift click",
         [](QAbstractScrollArea& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {40, 30});
             QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, {300, 150});
         }},
        {"drag",
         [](QAbstractScrollArea& e) {
             QTest::mousePress(e.viewport(), Qt::LeftButton, {}, {40, 30});
             QMouseEvent move(QEvent::MouseMove, QPointF(250, 120),
                              e.viewport()->mapToGlobal(QPointF(250, 120)), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e.viewport(), &move);
             QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, {250, 120});
         }},
        {"select all",
         [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier); }},
    };
    const std::vector<std::pair<const char*, Input>> clears = {
        {"click",
         [](QAbstractScrollArea& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {200, 200});
         }},
        {"left", [](QAbstractScrollArea& e) { QTest::keyClick(&e, Qt::Key_Left); }},
    };
    const std::vector<Look> looks = {
        {"宋体", "#", " ", 13},  // a line break's highlight one pixel past the lines laid out
        {"宋体", "#", " "},
        {"宋体", "回回", "."},
    };
    for (const Look& look : looks) {
        for (const auto& [selectName, select] : selections) {
            for (const auto& [clearName, clear] : clears) {
                SCOPED_TRACE(look.Fill + std::string(" at ") + std::to_string(look.PixelSize) +
                             " px, " + selectName + ", " + clearName);
                Pair pair(look.Family, RaggedPicture(look.Fill, look.Blank), look.PixelSize);
                // Scrolled to the right, past the end of the lines that Qt lays out.
                pair.ScrollTo(100000, 5);
                // The carets blink apart: compared without them.
                pair.Both([](QAbstractScrollArea& e) { SetCursorWidth(e, 0); });
                for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(&pair.Memo),
                                                    static_cast<QAbstractScrollArea*>(&pair.Qt)}) {
                    SCOPED_TRACE(editor == &pair.Qt ? "Qt's editor" : "the editor");
                    select(*editor);
                    QApplication::processEvents();
                    ASSERT_TRUE(HasSelection(*editor));
                    const QImage selected = Shown(*editor);
                    EXPECT_GT(HighlightedPixels(selected, *editor), 0);
                    EXPECT_EQ(Difference(selected, Fresh(*editor)), "");
                    // Cleared from a highlight painted whole, as any later paint leaves it.
                    editor->viewport()->repaint();

                    clear(*editor);
                    QApplication::processEvents();
                    ASSERT_FALSE(HasSelection(*editor));
                    const QImage cleared = Shown(*editor);
                    EXPECT_EQ(HighlightedPixels(cleared, *editor), 0);
                    EXPECT_EQ(Difference(cleared, Fresh(*editor)), "");
                }
            }
        }
    }
}

// A selection takes the colours of the focus across all its lines, as in Qt's editor.
TEST(PictureMemo, ASelectionChangesColourWholeWithTheFocus) {
    Pair pair("宋体", RaggedPicture("#", " "));
    pair.ScrollTo(100000, 5);
    pair.Both([](QAbstractScrollArea& e) {
        SetCursorWidth(e, 0);
        QPalette palette = e.palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkRed);
        e.setPalette(palette);
    });
    for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(&pair.Memo),
                                        static_cast<QAbstractScrollArea*>(&pair.Qt)}) {
        SCOPED_TRACE(editor == &pair.Qt ? "Qt's editor" : "the editor");
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        editor->viewport()->repaint();
        editor->clearFocus();
        QApplication::processEvents();
        ASSERT_FALSE(editor->hasFocus());
        EXPECT_EQ(Difference(Shown(*editor), Fresh(*editor)), "") << "without the focus";
        editor->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(Difference(Shown(*editor), Fresh(*editor)), "") << "with the focus";
    }
}

// The whole text of a part, as ShowWhole takes it.
std::unique_ptr<quillmere::PictureLines> Whole(quillmere::PictureMemo& memo, const QString& text) {
    return quillmere::PictureLines::FromText(text.toStdString(),
                                             memo.FrozenMeasure(text.toStdU32String()));
}

// A part shown in place of the text keeps the former text aside, untouched; it comes back in the
// editor's font of the moment. Keys typed on the part are held for the whole text and replayed
// on it, in order and as one edit, where the user clicked in the part; Tab still moves on. A
// menu is refused. Whatever waits tells that the whole is wanted.
TEST(PictureMemo, APartGivesWayToTheFormerTextOrTheWhole) {
    QWidget window;
    auto* memo = new quillmere::PictureMemo(&window);
    auto* next = new QLineEdit(&window);
    memo->setGeometry(0, 0, 400, 300);
    next->setGeometry(0, 310, 100, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    memo->setFont(font);
    QSignalSpy wanted(memo, &quillmere::PictureMemo::WholeWanted);
    const QString former = WidePicture("#", " ");
    memo->ShowText(former);
    QTest::keyClicks(memo, "kept");
    const QString edited = memo->Text();
    memo->ShowPart("part\n");
    EXPECT_TRUE(memo->ShowsPart());
    EXPECT_EQ(memo->Text(), "part\n");
    QFont larger = memo->font();
    larger.setPixelSize(20);
    memo->setFont(larger);
    QTest::keyClicks(memo, "lost");
    memo->KeepFormer();
    EXPECT_FALSE(memo->ShowsPart());
    EXPECT_EQ(memo->Text(), edited);  // keys typed for a text that never came are dropped
    EXPECT_EQ(memo->Lines().Widest(),
              memo->FrozenMeasure(U"#kept ").Width(edited.section('\n', 0, 0).toStdString()));
    memo->Undo();  // the former text's edits can still be undone
    EXPECT_EQ(memo->Text(), former);

    const QString whole = WidePicture("#", ".", 40, 300);
    const QString part = "##..##\n##..##\n";  // the top left of the whole
    memo->ShowPart("first part\n");
    memo->ShowPart(part);
    wanted.clear();
    // A click in the part puts the cursor there; keys wait for the whole.
    const QFontMetrics metrics(larger);
    QTest::mouseClick(
        memo->viewport(), Qt::LeftButton, {},
        QPoint(4 + metrics.horizontalAdvance("##.") + 1, 4 + metrics.height() * 3 / 2));
    const quillmere::TextPlace clicked = memo->Cursor();
    EXPECT_EQ(clicked.Line, 1);
    QTest::keyClicks(memo, "xy");
    QTest::keyClick(memo, Qt::Key_Left);
    QTest::keyClicks(memo, "z");
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, {5, 5},
                           memo->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo->viewport(), &menu);
    EXPECT_EQ(wanted.size(), 5);
    EXPECT_EQ(memo->Text(), part);
    // Tab goes on to the next control and leaves the text as it is.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    memo->ShowWhole(Whole(*memo, whole));
    EXPECT_FALSE(memo->ShowsPart());
    QString expected = whole;
    const qsizetype at = whole.indexOf(u'\n') + 1 + clicked.Column;
    expected.insert(at, "xzy");
    EXPECT_EQ(memo->Text(), expected);
    // One edit: one undo takes it all back.
    memo->Undo();
    EXPECT_EQ(memo->Text(), whole);
    EXPECT_EQ(memo->font(), larger);
}

// Tab never goes into the picture: it moves on to the next control, as Shift+Tab goes back.
TEST(PictureMemo, TabMovesOnAndLeavesTheTextAsItIs) {
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* memo = new quillmere::PictureMemo(&window);
    auto* after = new QLineEdit(&window);
    before->setGeometry(0, 0, 100, 20);
    memo->setGeometry(0, 30, 300, 200);
    after->setGeometry(0, 240, 100, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    memo->ShowText("##  ##\n");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(memo->Text(), "##  ##\n");
}

// Edits of every kind are undone and redone whole, typing joined into one step.
TEST(PictureMemo, UndoAndRedoTakeEditsBackAndForth) {
    quillmere::PictureMemo memo;
    Prepare(memo, "宋体");
    memo.ShowText("#  #\n#  #\n");
    EXPECT_FALSE(memo.CanUndo());
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"typing", [&] { QTest::keyClicks(&memo, "abc"); }},
        {"a line break", [&] { QTest::keyClick(&memo, Qt::Key_Return); }},
        {"a selection typed over",
         [&] {
             QTest::keyClick(&memo, Qt::Key_Down, Qt::ShiftModifier);
             QTest::sendKeyEvent(QTest::Click, &memo, Qt::Key_unknown, QStringLiteral("你"),
                                 Qt::NoModifier);
         }},
        {"backspace over two lines",
         [&] {
             for (int i = 0; i < 3; ++i) QTest::keyClick(&memo, Qt::Key_Backspace);
         }},
        {"select all and delete",
         [&] {
             memo.SelectAll();
             QTest::keyClick(&memo, Qt::Key_Delete);
         }},
    };
    std::vector<QString> texts = {memo.Text()};
    for (const auto& [name, edit] : edits) {
        edit();
        texts.push_back(memo.Text());
    }
    EXPECT_EQ(texts[1], "abc#  #\n#  #\n");
    EXPECT_EQ(texts.back(), "");
    for (std::size_t i = texts.size() - 1; i > 0; --i) {
        SCOPED_TRACE(edits[i - 1].first);
        ASSERT_TRUE(memo.CanUndo());
        memo.Undo();
        EXPECT_EQ(memo.Text(), texts[i - 1]);
    }
    EXPECT_FALSE(memo.CanUndo());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        SCOPED_TRACE(edits[i - 1].first);
        memo.Redo();
        EXPECT_EQ(memo.Text(), texts[i]);
    }
    EXPECT_FALSE(memo.CanRedo());
}

// Text dropped from elsewhere goes in where it is dropped, line breaks and all.
TEST(PictureMemo, DroppedTextGoesInWhereItIsDropped) {
    quillmere::PictureMemo memo;
    Prepare(memo, "宋体");
    memo.ShowText("####\n####\n");
    QMimeData data;
    data.setText("ab\ncd");
    const QPointF at = QPointF(memo.viewport()->rect().topLeft()) + QPointF(4 + 0.1, 4 + 1);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo.viewport(), &drop);
    EXPECT_EQ(memo.Text(), "ab\ncd####\n####\n");
    memo.Undo();
    EXPECT_EQ(memo.Text(), "####\n####\n");
}

}  // namespace
}  // namespace quillmere_test
