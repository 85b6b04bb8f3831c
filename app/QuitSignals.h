#pragma once

#include <QObject>

class QSocketNotifier;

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

}  // namespace quillmere
