#pragma once

// The options dialog worked as the user works it, for the dialog's own tests and for those that
// open it through the main window.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>

namespace quillmere::test {

// Entries of both character lists of the dialog, by position.
constexpr int BlankEntry = 14;  // " "
constexpr int HashEntry = 21;   // "#"
constexpr int AtEntry = 22;     // "@"

// Picks an entry of a drop-down list as the user does: F4 opens the list, the arrow keys move
// to the entry and Enter takes it. (Qt Test's QTRY_ macros are not used: under GoogleTest their
// failures go unreported.)
inline void Pick(QComboBox* box, int index) {
    QTest::keyClick(box, Qt::Key_F4);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    for (int step = 0; step < box->count() && list->currentIndex().row() != index; ++step) {
        QTest::keyClick(list, list->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(list->currentIndex().row(), index);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));
}

// Replaces what a box holds by typing, as the user does after selecting all of it.
inline void Retype(QWidget* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

}  // namespace quillmere::test
