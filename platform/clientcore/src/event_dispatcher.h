// The library's event thread: events posted by the message readers run here one after the other,
// so sinks are called on one thread of the library and a reader never waits for a sink. A sink may
// release the root from inside its call: the thread then ends after that call without touching
// its owner again.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace clientcore {

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Drops the events still queued and every later one; returns when none runs any more (at
    // once on the thread itself).
    void Stop();
    void Post(std::function<void()> event);

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> events;  // guarded by mutex
        bool stop = false;                         // guarded by mutex
    };
    static void Run(const std::shared_ptr<Queue>& queue);

    const std::shared_ptr<Queue> queue_;
    std::thread thread_;
};

}  // namespace clientcore
