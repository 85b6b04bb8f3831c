#include "BackgroundJob.h"

#include <utility>

namespace quillmere {

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() { Stop(); }

void BackgroundJob::Start(Work work) {
    Stop();
    FStop = {};
    FFailure = nullptr;
    const std::uint64_t run = ++FRun;
    FThread = std::thread([this, run, stop = FStop.get_token(), work = std::move(work)] {
        try {
            work(stop);
        } catch (...) {
            FFailure = std::current_exception();
        }
        // Posted to the job itself: a job destroyed meanwhile takes the call with it.
        QMetaObject::invokeMethod(
            this, [this, run] { Ended(run); }, Qt::QueuedConnection);
    });
}

void BackgroundJob::Stop() {
    if (!Running()) return;
    FStop.request_stop();
    FThread.join();
    FFailure = nullptr;
}

void BackgroundJob::Ended(std::uint64_t run) {
    if (run != FRun || !Running()) return;  // stopped, or started anew, since
    FThread.join();
    if (std::exception_ptr failure = std::exchange(FFailure, nullptr)) {
        emit Failed(failure);
    } else {
        emit Finished();
    }
}

}  // namespace quillmere
