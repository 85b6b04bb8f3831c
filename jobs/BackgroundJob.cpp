#include "BackgroundJob.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace quillmere {

// Shared by a job and the threads of its runs; the threads may outlive the job.
struct BackgroundJob::Control {
    std::mutex Mutex;
    BackgroundJob* Owner = nullptr;  // null once the job is gone
    std::uint64_t Run = 0;           // the owner's current run; 0 when none
};

namespace {

// The threads of every job that have not returned yet, abandoned ones included.
struct LiveThreads {
    std::mutex Mutex;
    std::condition_variable AllEnded;
    int Count = 0;
};

LiveThreads& Live() {
    static LiveThreads* const live = new LiveThreads;  // outlives every thread
    return *live;
}

}  // namespace

void BackgroundJob::Link::Post(std::function<void()> call) const {
    const std::lock_guard lock(FControl->Mutex);
    BackgroundJob* const owner = FControl->Owner;
    if (owner == nullptr || FControl->Run != FRun) return;
    // Queued on the job itself: a job destroyed meanwhile takes the call with it; one stopped or
    // started anew drops it when it arrives.
    QMetaObject::invokeMethod(
        owner,
        [owner, run = FRun, call = std::move(call)] {
            if (owner->FRunning && owner->FRun == run) call();
        },
        Qt::QueuedConnection);
}

BackgroundJob::BackgroundJob(QObject* parent)
    : QObject(parent), FControl(std::make_shared<Control>()) {
    FControl->Owner = this;
}

BackgroundJob::~BackgroundJob() {
    Abandon();
    const std::lock_guard lock(FControl->Mutex);
    FControl->Owner = nullptr;
}

void BackgroundJob::Start(Work work) {
    Abandon();
    FStop = {};
    const std::uint64_t run = FRun + 1;
    // The run is current before its thread starts, so that the work's first posts arrive.
    {
        const std::lock_guard lock(FControl->Mutex);
        FControl->Run = run;
    }
    {
        const std::lock_guard lock(Live().Mutex);
        ++Live().Count;
    }
    try {
        std::thread([control = FControl, run, stop = FStop.get_token(), work = std::move(work)] {
            std::exception_ptr failure;
            try {
                work(Link(control, run, stop));
            } catch (...) {
                failure = std::current_exception();
            }
            Link(control, run, stop).Post([control, run, failure] {
                if (control->Owner != nullptr) control->Owner->Ended(run, failure);
            });
            const std::lock_guard lock(Live().Mutex);
            --Live().Count;
            Live().AllEnded.notify_all();
        }).detach();
    } catch (...) {
        {
            const std::lock_guard lock(Live().Mutex);
            --Live().Count;
        }
        const std::lock_guard lock(FControl->Mutex);
        FControl->Run = 0;
        throw;
    }
    FRun = run;
    FRunning = true;
}

void BackgroundJob::Stop() { Abandon(); }

void BackgroundJob::Abandon() {
    if (!FRunning) return;
    FStop.request_stop();
    FRunning = false;
    const std::lock_guard lock(FControl->Mutex);
    FControl->Run = 0;
}

void BackgroundJob::Ended(std::uint64_t run, const std::exception_ptr& failure) {
    if (run != FRun || !FRunning) return;  // stopped, or started anew, since
    FRunning = false;
    {
        const std::lock_guard lock(FControl->Mutex);
        FControl->Run = 0;
    }
    if (failure) {
        emit Failed(failure);
    } else {
        emit Finished();
    }
}

bool BackgroundJob::WaitForAbandoned(std::chrono::milliseconds limit) {
    std::unique_lock lock(Live().Mutex);
    return Live().AllEnded.wait_for(lock, limit, [] { return Live().Count == 0; });
}

}  // namespace quillmere
