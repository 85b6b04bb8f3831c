#pragma once

#include <QObject>

class QSocketNotifier;
class TMainForm;

namespace quillmere {

// SIGTERM, SIGHUP and SIGINT (logout, kill, a closed terminal, Ctrl+C) as a Qt signal on the
// main thread: the handlers only write the signal's number to a pipe that a QSocketNotifier
// watches. One instance at a time; the previous handlers come back when it goes. On Windows,
// which has no such signals, it never emits.
class QuitSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void Received(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* FNotifier = nullptr;
};

// Runs the event loop for the shown main window, then the window's destroy handling, which
// saves the settings. Besides the window being closed, a quit signal ends the loop: the window
// is closed as by the user and every event loop (an open dialog's too) ends. When the session
// manager asks the program to save its state, the settings are saved at once.
//
// Returns the program's exit status. After a quit signal a failure to save shows no message box:
// it is one line on standard error, and the status is 1.
int RunMainForm(TMainForm& form);

}  // namespace quillmere
