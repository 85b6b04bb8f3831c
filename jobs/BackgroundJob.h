#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <thread>

#include <QObject>

namespace quillmere {

// Work done on a thread of its own while the thread that owns the job goes on with its events.
// The end comes back to the owner's thread as a signal, once the work's thread is gone: so a
// handler reads what the work wrote without locks. A job stopped or started anew says nothing
// of the work it gave up.
class BackgroundJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundJob)

public:
    // The work looks at `stop` now and then (or waits on it) and returns soon once a stop is
    // asked for; what it made by then is dropped by whoever asked.
    using Work = std::function<void(std::stop_token stop)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;  // stops the work and waits for it

    // Starts `work`, stopping the work still running first. A thread that cannot be had throws
    // std::system_error here, and nothing runs.
    void Start(Work work);

    // Asks the work to stop and waits for it to return; neither signal follows.
    void Stop();

    // Started, and neither ended nor stopped yet on the owner's thread.
    bool Running() const { return FThread.joinable(); }

signals:
    // The work returned. Emitted on the owner's thread, from its event loop.
    void Finished();
    // The work threw `failure`; likewise.
    void Failed(std::exception_ptr failure);

private:
    void Ended(std::uint64_t run);

    std::thread FThread;
    std::stop_source FStop;
    std::uint64_t FRun = 0;       // counts the starts: an end told late for an older run is ignored
    std::exception_ptr FFailure;  // written by the work's thread, read after joining it
};

}  // namespace quillmere
