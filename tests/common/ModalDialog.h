#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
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

// Arms `steps` for the next modal dialog of type T, which the test then opens with a key or a
// click of its own: they run inside the dialog's modal loop once it is shown and active. A
// dialog the steps leave open is cancelled, so that a failing test cannot hang; the watch ends
// after ten seconds without a dialog.
template <typename T>
void WhenModalDialogOpens(std::function<void(T&)> steps) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto pollsLeft = std::make_shared<int>(1000);
    QObject::connect(poll, &QTimer::timeout, [poll, steps, pollsLeft] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            if (--*pollsLeft == 0) poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        // A dialog counts as active while its owner is, so wait for the dialog itself.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        steps(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start();
}

// The texts of the message boxes shown while it lives; each is dismissed as soon as it shows,
// so that a box the test does not expect fails the test rather than holding it.
class ShownMessageBoxes final {
public:
    ShownMessageBoxes() {
        FWatch.setInterval(10);
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            Texts << box->text();
            box->reject();
        });
        FWatch.start();
    }

    QStringList Texts;

private:
    QTimer FWatch;
};

}  // namespace quillmere::test
