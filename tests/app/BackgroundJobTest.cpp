// Work on a thread of its own whose end comes back to the window's thread.

#include "BackgroundJob.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace quillmere_test {
namespace {

using quillmere::BackgroundJob;

// Records what a job tells, and on which thread.
struct Ends {
    explicit Ends(BackgroundJob& job) {
        QObject::connect(&job, &BackgroundJob::Finished, [this] {
            Told.push_back("finished");
            OnOwnersThread = QThread::currentThread() == qApp->thread();
        });
        QObject::connect(&job, &BackgroundJob::Failed, [this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                Told.push_back(std::string("failed: ") + error.what());
            }
        });
    }
    std::vector<std::string> Told;
    bool OnOwnersThread = false;
};

TEST(BackgroundJob, TellsItsEndOnTheOwnersThreadOnceTheWorkIsDone) {
    BackgroundJob job;
    Ends ends(job);
    std::thread::id worker;
    int made = 0;
    job.Start([&](std::stop_token) {
        worker = std::this_thread::get_id();
        made = 42;  // read after the end without a lock
    });
    EXPECT_TRUE(job.Running());
    EXPECT_TRUE(ends.Told.empty());  // never before the owner's event loop runs
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.Told.empty(); }, 10000));
    EXPECT_EQ(ends.Told, std::vector<std::string>{"finished"});
    EXPECT_TRUE(ends.OnOwnersThread);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(made, 42);
    EXPECT_FALSE(job.Running());

    job.Start([](std::stop_token) { throw std::runtime_error("no room"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends.Told.size() == 2; }, 10000));
    EXPECT_EQ(ends.Told.back(), "failed: no room");
    EXPECT_FALSE(job.Running());
}

// Stopped or started anew, a job says nothing of the work it gave up, even when that work had
// already ended and its end was on its way.
TEST(BackgroundJob, SaysNothingOfWorkStoppedOrReplaced) {
    BackgroundJob job;
    Ends ends(job);
    std::atomic<bool> sawStop = false;
    job.Start([&](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = true;
    });
    job.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(job.Running());

    std::atomic<int> which = 0;
    job.Start([&](std::stop_token) { which = 1; });
    while (which != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Start([&](std::stop_token) { which = 2; });  // the first end is on its way
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.Told.empty(); }, 10000));
    QTest::qWait(50);  // nothing more comes
    EXPECT_EQ(ends.Told, std::vector<std::string>{"finished"});
    EXPECT_EQ(which, 2);
}

TEST(BackgroundJob, GoingAwayStopsTheWork) {
    std::atomic<bool> sawStop = false;
    {
        BackgroundJob job;
        job.Start([&](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawStop = true;
        });
    }
    EXPECT_TRUE(sawStop);
    QTest::qWait(20);  // an end posted to the job went with it
}

}  // namespace
}  // namespace quillmere_test
