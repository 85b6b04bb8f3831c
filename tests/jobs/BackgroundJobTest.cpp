// Work on a thread of its own whose end comes back to the window's thread.

#include "BackgroundJob.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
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
    auto made = std::make_shared<int>(0);
    job.Start([&worker, made](const BackgroundJob::Link&) {
        worker = std::this_thread::get_id();
        *made = 42;  // read after the end without a lock
    });
    EXPECT_TRUE(job.Running());
    EXPECT_TRUE(ends.Told.empty());  // never before the owner's event loop runs
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.Told.empty(); }, 10000));
    EXPECT_EQ(ends.Told, std::vector<std::string>{"finished"});
    EXPECT_TRUE(ends.OnOwnersThread);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(*made, 42);
    EXPECT_FALSE(job.Running());

    job.Start([](const BackgroundJob::Link&) { throw std::runtime_error("no room"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends.Told.size() == 2; }, 10000));
    EXPECT_EQ(ends.Told.back(), "failed: no room");
    EXPECT_FALSE(job.Running());
}

// What the work posts arrives on the owner's thread, in order and before the end.
TEST(BackgroundJob, PostsArriveInOrderBeforeTheEnd) {
    BackgroundJob job;
    Ends ends(job);
    std::vector<std::string> told;
    bool onOwnersThread = true;
    QObject::connect(&job, &BackgroundJob::Finished, [&told] { told.push_back("end"); });
    job.Start([&told, &onOwnersThread](const BackgroundJob::Link& link) {
        for (const char* step : {"one", "two", "three"}) {
            link.Post([&told, &onOwnersThread, step] {
                told.push_back(step);
                onOwnersThread = onOwnersThread && QThread::currentThread() == qApp->thread();
            });
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.Told.empty(); }, 10000));
    EXPECT_EQ(told, (std::vector<std::string>{"one", "two", "three", "end"}));
    EXPECT_TRUE(onOwnersThread);
}

// A work that ignores the stop for a while: what it does is up to the test.
struct Gate {
    std::promise<void> Opening;
    std::shared_future<void> Open = Opening.get_future().share();
    std::atomic<bool> SawStop = false;
    std::atomic<bool> Returned = false;
};

// Stopping, starting anew and destroying never wait for the work: it is abandoned, and nothing
// it posts or its end reaches the owner afterwards.
TEST(BackgroundJob, StopsStartsAndGoesAwayWithoutWaitingForTheWork) {
    const auto stubborn = [](const std::shared_ptr<Gate>& gate) {
        return [gate](const BackgroundJob::Link& link) {
            gate->Open.wait();
            gate->SawStop = link.StopRequested();
            link.Post([] { ADD_FAILURE() << "a post of abandoned work arrived"; });
            gate->Returned = true;
        };
    };
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<BackgroundJob>&)>>>
        ways = {
            {"stop", [](std::unique_ptr<BackgroundJob>& job) { job->Stop(); }},
            {"start anew",
             [](std::unique_ptr<BackgroundJob>& job) {
                 job->Start([](const BackgroundJob::Link&) {});
             }},
            {"destroy", [](std::unique_ptr<BackgroundJob>& job) { job.reset(); }},
        };
    for (const auto& [name, abandon] : ways) {
        SCOPED_TRACE(name);
        auto job = std::make_unique<BackgroundJob>();
        std::vector<std::string> told;
        QObject::connect(job.get(), &BackgroundJob::Finished, [&told] { told.push_back("end"); });
        auto gate = std::make_shared<Gate>();
        job->Start(stubborn(gate));
        abandon(job);  // returns while the work still runs: it would hang here if it waited
        EXPECT_FALSE(gate->Returned);
        if (job) {
            EXPECT_EQ(job->Running(), std::string(name) == "start anew");
        }
        gate->Opening.set_value();
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate->Returned.load(); }, 10000));
        EXPECT_TRUE(gate->SawStop);
        EXPECT_TRUE(BackgroundJob::WaitForAbandoned(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        // Only the run started anew tells its end.
        EXPECT_EQ(told.size(), std::string(name) == "start anew" ? 1u : 0u);
    }
}

// A late end of a replaced run is dropped even when it was already on its way.
TEST(BackgroundJob, SaysNothingOfWorkReplacedAfterItEnded) {
    BackgroundJob job;
    Ends ends(job);
    // Waited for without handling events, so that the first run's end stays on its way.
    auto ran = std::make_shared<std::promise<void>>();
    job.Start([ran](const BackgroundJob::Link&) { ran->set_value(); });
    ASSERT_EQ(ran->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The first end is on its way as the second run starts.
    auto second = std::make_shared<std::atomic<bool>>(false);
    job.Start([second](const BackgroundJob::Link&) { *second = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.Told.empty(); }, 10000));
    EXPECT_TRUE(BackgroundJob::WaitForAbandoned(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.Told, std::vector<std::string>{"finished"});
    EXPECT_TRUE(*second);
}

}  // namespace
}  // namespace quillmere_test
