#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

#include <QObject>

namespace quillmere {

// Work done on a thread of its own while the thread that owns the job goes on with its events.
// The owner's thread never waits for the work: stopping a job, starting it anew or destroying it
// only asks the work to stop and abandons it. The work owns what it works on (it captures it by
// value or shared pointer, never the owner's members); what it hands back reaches the owner's
// thread through its link, and only while its run is the job's current one. An abandoned run
// ends on its own thread, and its late results are dropped.
class BackgroundJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundJob)

    struct Control;

public:
    // What the work has of its job: the stop request, and a way back to the owner's thread.
    class Link final {
    public:
        std::stop_token Stop() const { return FStop; }
        bool StopRequested() const { return FStop.stop_requested(); }

        // Runs `call` on the owner's thread, from its event loop, unless the run was stopped,
        // replaced or its job destroyed before it gets there. Calls run in the order posted,
        // and all of them before the job's own Finished or Failed.
        void Post(std::function<void()> call) const;

    private:
        friend class BackgroundJob;
        Link(std::shared_ptr<Control> control, std::uint64_t run, std::stop_token stop)
            : FControl(std::move(control)), FRun(run), FStop(std::move(stop)) {}

        std::shared_ptr<Control> FControl;
        std::uint64_t FRun;
        std::stop_token FStop;
    };

    // The work looks at the link's stop request now and then (or waits on it) and returns soon
    // once a stop is asked for.
    using Work = std::function<void(const Link& link)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;  // abandons the work still running

    // Starts `work`, abandoning the work still running first. A thread that cannot be had throws
    // std::system_error here, and nothing runs.
    void Start(Work work);

    // Asks the work to stop and abandons it at once; neither signal follows, nor any call it
    // posts.
    void Stop();

    // Started, and neither ended nor stopped yet on the owner's thread.
    bool Running() const { return FRunning; }

    // Waits up to `limit` for every abandoned work of every job to return; true when none is
    // left. For the end of the program only, once no window is left to answer: the work's
    // threads must not outlive what they use.
    static bool WaitForAbandoned(std::chrono::milliseconds limit);

signals:
    // The work returned. Emitted on the owner's thread, from its event loop.
    void Finished();
    // The work threw `failure`; likewise.
    void Failed(std::exception_ptr failure);

private:
    void Ended(std::uint64_t run, const std::exception_ptr& failure);
    void Abandon();

    std::shared_ptr<Control> FControl;
    std::stop_source FStop;
    std::uint64_t FRun = 0;  // counts the starts: an end told late for an older run is ignored
    bool FRunning = false;
};

}  // namespace quillmere
