// The editor area against Qt's own QPlainTextEdit: the same text, font and size must look and
// behave the same, although the editor lays out only the line its cursor is in.

#include "PlainTextMemo.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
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

void Prepare(QPlainTextEdit& editor, const QString& family, int pixelSize = 14) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor.setFont(font);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor.resize(400, 300);
    editor.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
}

// The editor and Qt's own editor side by side, each a window of its own.
struct Pair {
    quillmere::PlainTextMemo Memo;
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
        for (QPlainTextEdit* editor : {static_cast<QPlainTextEdit*>(&Memo), &Qt}) {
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
        input(static_cast<QPlainTextEdit&>(Memo));
        input(Qt);
        Settle();
    }

    void ExpectSameState() {
        EXPECT_EQ(Memo.toPlainText(), Qt.toPlainText());
        EXPECT_EQ(Memo.textCursor().position(), Qt.textCursor().position());
        EXPECT_EQ(Memo.textCursor().anchor(), Qt.textCursor().anchor());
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

TEST(PlainTextMemo, KeepsTheWindowsFontAndSkipsShaping) {
    QWidget window;
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    window.setFont(font);
    auto* memo = new quillmere::PlainTextMemo(&window);
    EXPECT_EQ(memo->font().family(), font.family());
    EXPECT_EQ(memo->font().pixelSize(), 14);
    EXPECT_TRUE(memo->font().styleStrategy() & QFont::PreferNoShaping);
    EXPECT_EQ(memo->document()->defaultFont().family(), font.family());
    font.setPixelSize(20);
    window.setFont(font);
    EXPECT_EQ(memo->font().pixelSize(), 20);
    EXPECT_EQ(memo->document()->defaultFont().pixelSize(), 20);
}

// A wide picture shows pixel for pixel as in Qt's editor, with the same scroll bars, wherever it
// is scrolled to and after a resize.
TEST(PlainTextMemo, ShowsAWidePictureAsQtsEditorDoes) {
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
        pair.Both([](QPlainTextEdit& editor) { editor.resize(333, 222); });
        pair.ExpectSameScrollBars();
        pair.ExpectSameLook();
    }
}

// Only the line the cursor is in gets Qt's text layout; the others are measured.
TEST(PlainTextMemo, LaysOutNoLineForShowingThePicture) {
    Pair pair("宋体", WidePicture("#", " "));
    pair.ScrollTo(500, 3);
    pair.Memo.resize(380, 280);
    pair.Settle();
    for (QTextBlock block = pair.Memo.document()->firstBlock(); block.isValid();
         block = block.next()) {
        EXPECT_EQ(block.layout()->lineCount(), 0) << block.blockNumber();
    }
}

// Clicks, keys, typing and selections land where they land in Qt's editor, and the picture
// shows the same afterwards.
TEST(PlainTextMemo, EditsAndSelectsAsQtsEditorDoes) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Family + std::string(" ") + look.Fill);
        Pair pair(look.Family, WidePicture(look.Fill, look.Blank), look.PixelSize);
        pair.ScrollTo(777, 5);
        const std::vector<std::pair<const char*, std::function<void(QPlainTextEdit&)>>> steps = {
            {"click",
             [](QPlainTextEdit& e) {
                 QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
             }},
            {"type", [](QPlainTextEdit& e) { QTest::keyClicks(&e, "xy"); }},
            {"down", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Down); }},
            {"up twice",
             [](QPlainTextEdit& e) {
                 QTest::keyClick(&e, Qt::Key_Up);
                 QTest::keyClick(&e, Qt::Key_Up);
             }},
            {"backspace", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Backspace); }},
            {"delete", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Delete); }},
            {"select right",
             [](QPlainTextEdit& e) {
                 for (int i = 0; i < 5; ++i) QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
             }},
            {"select down",
             [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier); }},
            {"shift click",
             [](QPlainTextEdit& e) {
                 QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, {300, 150});
             }},
            {"drag",
             [](QPlainTextEdit& e) {
                 QTest::mousePress(e.viewport(), Qt::LeftButton, {}, {40, 30});
                 QMouseEvent move(QEvent::MouseMove, QPointF(250, 120),
                                  e.viewport()->mapToGlobal(QPointF(250, 120)), Qt::NoButton,
                                  Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(e.viewport(), &move);
                 QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, {250, 120});
             }},
            {"type over the selection", [](QPlainTextEdit& e) { QTest::keyClicks(&e, "Z"); }},
            {"compose in an input method",
             [](QPlainTextEdit& e) {
                 QInputMethodEvent composing(
                     "ni hao", {{QInputMethodEvent::Cursor, 6, 1, {}},
                                {QInputMethodEvent::TextFormat, 0, 6, QTextCharFormat()}});
                 QApplication::sendEvent(&e, &composing);
             }},
            {"commit from an input method",
             [](QPlainTextEdit& e) {
                 QInputMethodEvent commit;
                 commit.setCommitString("你好");
                 QApplication::sendEvent(&e, &commit);
             }},
            {"enter", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Return); }},
            {"end", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_End); }},
            {"home", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Home); }},
            {"ctrl end",
             [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier); }},
        };
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            pair.Both(step);
            pair.ExpectSameState();
            pair.ExpectSameScrollBars();
            // The carets blink apart: compared without them.
            pair.Both([](QPlainTextEdit& e) { e.setCursorWidth(0); });
            pair.ExpectSameLook();
            pair.Both([](QPlainTextEdit& e) { e.setCursorWidth(1); });
        }
    }
}

// A page up or down passes lines Qt has not laid out; the cursor keeps its column all the same.
TEST(PlainTextMemo, PageUpAndDownKeepTheCursorsColumn) {
    Pair pair("宋体", WidePicture("#", " ", 200));
    pair.ScrollTo(777, 50);
    QTest::mouseClick(pair.Memo.viewport(), Qt::LeftButton, {}, {123, 57});
    const QTextCursor clicked = pair.Memo.textCursor();
    ASSERT_GT(clicked.positionInBlock(), 0);
    QTest::keyClick(&pair.Memo, Qt::Key_PageDown);
    const QTextCursor down = pair.Memo.textCursor();
    EXPECT_GT(down.blockNumber(), clicked.blockNumber() + 5);
    EXPECT_EQ(down.positionInBlock(), clicked.positionInBlock());
    QTest::keyClick(&pair.Memo, Qt::Key_PageUp, Qt::ShiftModifier);
    const QTextCursor up = pair.Memo.textCursor();
    EXPECT_LT(up.blockNumber(), down.blockNumber() - 5);
    EXPECT_EQ(up.positionInBlock(), clicked.positionInBlock());
    EXPECT_EQ(up.anchor(), down.position());
    EXPECT_GT(pair.Memo.horizontalScrollBar()->value(), 0);
}

// Select all and copy give the whole text as plain text, exactly.
TEST(PlainTextMemo, SelectAllCopiesTheWholePictureAsPlainText) {
    Pair pair("宋体", WidePicture("回", " "));
    pair.Memo.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&pair.Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&pair.Memo, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(data->text(), WidePicture("回", " "));
    pair.Qt.selectAll();
    pair.Both([](QPlainTextEdit& e) { e.setReadOnly(true); });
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
QImage Shown(QPlainTextEdit& editor) {
    QWidget* window = editor.window();
    const QPoint at = editor.viewport()->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), editor.viewport()->width(),
                     editor.viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage Fresh(QPlainTextEdit& editor) {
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

int HighlightedPixels(const QImage& view, const QPlainTextEdit& editor) {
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
TEST(PlainTextMemo, AClearedSelectionLeavesNoHighlight) {
    using Input = std::function<void(QPlainTextEdit&)>;
    const std::vector<std::pair<const char*, Input>> selections = {
        {"shift right",
         [](QPlainTextEdit& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
             for (int i = 0; i < 5; ++i) QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
         }},
        {"shift up",
         [](QPlainTextEdit& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 157});
             for (int i = 0; i < 3; ++i) QTest::keyClick(&e, Qt::Key_Up, Qt::ShiftModifier);
         }},
        {"shift page down",
         [](QPlainTextEdit& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {123, 57});
             QTest::keyClick(&e, Qt::Key_PageDown, Qt::ShiftModifier);
         }},
        {"shift click",
         [](QPlainTextEdit& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {40, 30});
             QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, {300, 150});
         }},
        {"drag",
         [](QPlainTextEdit& e) {
             QTest::mousePress(e.viewport(), Qt::LeftButton, {}, {40, 30});
             QMouseEvent move(QEvent::MouseMove, QPointF(250, 120),
                              e.viewport()->mapToGlobal(QPointF(250, 120)), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e.viewport(), &move);
             QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, {250, 120});
         }},
        {"select all",
         [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier); }},
    };
    const std::vector<std::pair<const char*, Input>> clears = {
        {"click",
         [](QPlainTextEdit& e) {
             QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, {200, 200});
         }},
        {"left", [](QPlainTextEdit& e) { QTest::keyClick(&e, Qt::Key_Left); }},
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
                pair.Both([](QPlainTextEdit& e) { e.setCursorWidth(0); });
                for (QPlainTextEdit* editor : {static_cast<QPlainTextEdit*>(&pair.Memo),
                                               static_cast<QPlainTextEdit*>(&pair.Qt)}) {
                    SCOPED_TRACE(editor == &pair.Qt ? "Qt's editor" : "the editor");
                    select(*editor);
                    QApplication::processEvents();
                    ASSERT_TRUE(editor->textCursor().hasSelection());
                    const QImage selected = Shown(*editor);
                    EXPECT_GT(HighlightedPixels(selected, *editor), 0);
                    EXPECT_EQ(Difference(selected, Fresh(*editor)), "");
                    // Cleared from a highlight painted whole, as any later paint leaves it.
                    editor->viewport()->repaint();

                    clear(*editor);
                    QApplication::processEvents();
                    ASSERT_FALSE(editor->textCursor().hasSelection());
                    const QImage cleared = Shown(*editor);
                    EXPECT_EQ(HighlightedPixels(cleared, *editor), 0);
                    EXPECT_EQ(Difference(cleared, Fresh(*editor)), "");
                }
            }
        }
    }
}

// A selection takes the colours of the focus across all its lines, as in Qt's editor.
TEST(PlainTextMemo, ASelectionChangesColourWholeWithTheFocus) {
    Pair pair("宋体", RaggedPicture("#", " "));
    pair.ScrollTo(100000, 5);
    pair.Both([](QPlainTextEdit& e) {
        e.setCursorWidth(0);
        QPalette palette = e.palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkRed);
        e.setPalette(palette);
    });
    for (QPlainTextEdit* editor :
         {static_cast<QPlainTextEdit*>(&pair.Memo), static_cast<QPlainTextEdit*>(&pair.Qt)}) {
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

// A part shown in place of the text keeps the former text aside, untouched; it comes back in the
// editor's font of the moment. Keys typed on the part are held for the whole text, and replayed
// on it in order; a click is refused. Either way the editor tells that the whole is wanted.
TEST(PlainTextMemo, APartGivesWayToTheFormerTextOrTheWhole) {
    quillmere::PlainTextMemo memo;
    Prepare(memo, "DejaVu Sans");
    QSignalSpy wanted(&memo, &quillmere::PlainTextMemo::WholeWanted);
    const QString former = WidePicture("#", " ");
    memo.ShowText(former);
    memo.ShowPart("part\n");
    EXPECT_TRUE(memo.ShowsPart());
    EXPECT_EQ(memo.toPlainText(), "part\n");
    QFont larger = memo.font();
    larger.setPixelSize(20);
    memo.setFont(larger);
    QTest::keyClicks(&memo, "lost");
    memo.KeepFormer();
    EXPECT_FALSE(memo.ShowsPart());
    EXPECT_EQ(memo.toPlainText(), former);  // keys typed for a text that never came are dropped
    EXPECT_EQ(memo.document()->defaultFont(), larger);

    const QString whole = WidePicture("#", ".");
    memo.ShowPart("first part\n");
    memo.ShowPart("second part\n");
    wanted.clear();
    QTest::keyClick(&memo, Qt::Key_End);
    QTest::keyClicks(&memo, "xy");
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(wanted.size(), 4);
    EXPECT_EQ(memo.toPlainText(), "second part\n");
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(whole);
    memo.ShowWhole(std::move(document), whole);
    EXPECT_FALSE(memo.ShowsPart());
    EXPECT_EQ(memo.toPlainText(),
              whole.left(whole.indexOf(u'\n')) + "xy" + whole.mid(whole.indexOf(u'\n')));
    EXPECT_EQ(memo.document()->defaultFont(), larger);
}

}  // namespace
}  // namespace quillmere_test
