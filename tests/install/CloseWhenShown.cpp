// Drives an unpacked, installed program from outside, for the package check: loaded with
// LD_PRELOAD into `quillmere`, it waits for the main window, opens the skin manager and prints
// the skins it lists, closes it, and then closes the main window with the exit command, so that
// the program ends as a user ends it and writes its settings. Prints "FAILED: ..." and ends the
// program with status 3 when a step does not come within a minute.

#include <cstdio>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int PollMilliseconds = 50;
constexpr int MaxPolls = 60 * 1000 / PollMilliseconds;

void Say(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void Trigger(const char* actionName) {
    QMainWindow* window = MainWindow();
    auto* action = window ? window->findChild<QAction*>(QString::fromLatin1(actionName)) : nullptr;
    if (action == nullptr) {
        Say(QStringLiteral("FAILED: no action %1").arg(QString::fromLatin1(actionName)));
        std::_Exit(3);
    }
    // Queued, so that a modal dialog runs its own loop outside this timer's handler.
    QTimer::singleShot(0, action, &QAction::trigger);
}

void Start() {
    auto* poll = new QTimer;
    poll->setInterval(PollMilliseconds);
    QObject::connect(poll, &QTimer::timeout, [poll, step = 0, polls = 0]() mutable {
        if (++polls > MaxPolls) {
            Say(QStringLiteral("FAILED: step %1 did not come").arg(step));
            std::_Exit(3);
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        switch (step) {
            case 0:
                if (MainWindow() == nullptr) return;
                Say(QStringLiteral("window: ") + MainWindow()->windowTitle());
                Trigger("FileMenuSkins");
                step = 1;
                break;
            case 1: {
                auto* list =
                    dialog ? dialog->findChild<QListWidget*>(QStringLiteral("ListBox")) : nullptr;
                if (list == nullptr) return;
                Say(QStringLiteral("skins: %1").arg(list->count()));
                dialog->findChild<QPushButton*>(QStringLiteral("Closebt"))->click();
                step = 2;
                break;
            }
            case 2:
                if (dialog != nullptr) return;
                Trigger("FileMenuClose");
                poll->stop();
                poll->deleteLater();
                break;
        }
    });
    poll->start();
}

}  // namespace

// Runs when the program's application object is built, before its window exists.
Q_COREAPP_STARTUP_FUNCTION(Start)
