#include "PlainTextMemo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace quillmere_test {
namespace {

// A picture far wider than the editor: rows of blanks and fill characters.
QString WidePicture(int rows = 40, int columns = 3000) {
    QString picture;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            picture += (column / 7 + row) % 3 == 0 ? QLatin1Char('#') : QLatin1Char(' ');
        }
        picture += QLatin1Char('\n');
    }
    return picture;
}

struct ShownMemo {
    QWidget Window;
    quillmere::PlainTextMemo* Memo = new quillmere::PlainTextMemo(&Window);

    ShownMemo() {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        Window.setFont(font);
        Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo->resize(400, 300);
        Window.resize(500, 400);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

// The editor keeps the window's font and only asks Qt to skip shaping where a script needs none.
TEST(PlainTextMemo, KeepsTheWindowsFontAndSkipsShaping) {
    ShownMemo shown;
    EXPECT_EQ(shown.Memo->font().family(), shown.Window.font().family());
    EXPECT_EQ(shown.Memo->font().pixelSize(), 14);
    EXPECT_TRUE(shown.Memo->font().styleStrategy() & QFont::PreferNoShaping);
    QFont bigger = shown.Window.font();
    bigger.setPixelSize(20);
    shown.Window.setFont(bigger);
    EXPECT_EQ(shown.Memo->font().pixelSize(), 20);
}

// Without wrapping a new width changes no line: the shown lines keep their layout, and both
// scroll bars still reach the whole picture.
TEST(PlainTextMemo, AWiderOrNarrowerEditorKeepsItsLinesLaidOut) {
    ShownMemo shown;
    const QString picture = WidePicture();
    shown.Memo->setPlainText(picture);
    shown.Memo->viewport()->repaint();
    const QTextBlock first = shown.Memo->document()->firstBlock();
    ASSERT_GT(first.layout()->lineCount(), 0);
    const int before = shown.Memo->horizontalScrollBar()->maximum();
    EXPECT_GT(before, 0);
    EXPECT_GT(shown.Memo->verticalScrollBar()->maximum(), 0);

    shown.Memo->resize(shown.Memo->width() + 50, shown.Memo->height() + 10);
    EXPECT_EQ(first.layout()->lineCount(), 1);
    EXPECT_EQ(shown.Memo->horizontalScrollBar()->maximum(), before - 50);
    EXPECT_EQ(shown.Memo->toPlainText(), picture);
}

}  // namespace
}  // namespace quillmere_test
