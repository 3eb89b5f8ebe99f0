// The state machine's thread against its stop and its timers.
#include "scripted_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace wsctest {
namespace {

using namespace std::chrono_literals;

// A handler held inside a client callback: the stop waits for it beyond its two time limits
// instead of freeing the machine (and resetting its keys) under the running thread.
TEST(FsmScThread, StopWaitsForAHandlerStillInsideACallback) {
    ScTimerPlan timers = kTimers;
    timers.stopWait = 50;
    timers.stopExtraWait = 50;
    ScriptedRun run(Script::Silent, kPin, timers);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    run.Recorder().SetHook([&](const RecordedEvent& event) {
        if (event.kind == SuppEvent_MessageSent && first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
    });
    run.Start();
    entered.get_future().wait();

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        run.Stop();
        stopped = true;
    });
    ASSERT_TRUE(run.Trace().WaitForLine(u"still runs; waiting for it", 10s));
    EXPECT_FALSE(stopped.load());
    release.set_value();
    stopper.join();
    EXPECT_TRUE(stopped.load());
}

// The state timer falls due while the handler that restarts it is running. Its event, left in
// the queue, belongs to the killed timer and must not end the next state with a timeout.
TEST(FsmScThread, EventOfAKilledTimerIsIgnored) {
    ScTimerPlan timers = kTimers;
    timers.state = 300;
    ScriptedRun run(Script::MainPath, kPin, timers);
    run.Recorder().SetHook([&](const RecordedEvent& event) {
        if (event.kind == SuppEvent_MessageReceived && event.code == 8) {
            // Hold the M4 handler until the state timer of its state has fired.
            run.Trace().WaitForLine(u"*********Posting TimeOut: 3", 10s);
        }
    });
    run.Start();
    EXPECT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    run.Stop();
    EXPECT_EQ(run.Recorder().Results(), std::vector<INT>{SuppResult_Success});
    EXPECT_TRUE(run.Trace().WaitForLine(u"*********Ignoring TimeOut: 3", 0s));
}

// The overall timer falls due while the handler that reports success is running: the run still
// reports exactly one result.
TEST(FsmScThread, TimerEventAfterTheResultIsIgnored) {
    ScTimerPlan timers = kTimers;
    timers.overall = 1500;
    ScriptedRun run(Script::MainPath, kPin, timers);
    run.Recorder().SetHook([&](const RecordedEvent& event) {
        if (event.kind == SuppEvent_MessageReceived && event.code == 16) {
            // The access point's EAP failure ends the run; hold it until the overall timer fired.
            run.Trace().WaitForLine(u"*********Posting TimeOut: 4", 10s);
        }
    });
    run.Start();
    ASSERT_EQ(run.Recorder().WaitForResult(10s), SuppResult_Success);
    ASSERT_TRUE(run.Trace().WaitForLine(u"*********Ignoring TimeOut: 4", 10s));
    run.Stop();
    EXPECT_EQ(run.Recorder().Results(), std::vector<INT>{SuppResult_Success});
}

}  // namespace
}  // namespace wsctest
