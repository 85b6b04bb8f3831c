#pragma once

#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace quillmere::test {

// Runs `steps` on the next modal dialog, which `open` brings up (and runs the modal loop of),
// and fails if none came. A dialog the steps leave open is cancelled, so a test cannot hang.
inline void InModalDialog(const std::function<void()>& open,
                          const std::function<void(QDialog*)>& steps) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        steps(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    open();
    EXPECT_TRUE(seen);
}

}  // namespace quillmere::test
