/*
 * Runs posted functions one at a time, in the order posted, on a thread that holds its own
 * reference to the queue. Post and Stop change the queue under its mutex and then wake that
 * thread, which sleeps until there is an event or the stop flag is set.
 */
#include "event_dispatcher.h"

namespace clientcore {

EventDispatcher::EventDispatcher()
    : queue_(std::make_shared<Queue>()), thread_([queue = queue_] { Run(queue); }) {}

EventDispatcher::~EventDispatcher() {
    Stop();
}

void EventDispatcher::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    // Destroyed when Stop returns, with the mutex free, so a destructor of something an event
    // captured can call Post without deadlock.
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->stop = true;
        dropped.swap(queue_->events);
    }
    queue_->changed.notify_all();
    if (std::this_thread::get_id() == thread_.get_id()) {
        thread_.detach();  // released from inside an event: the thread ends after it
    } else {
        thread_.join();
    }
}

void EventDispatcher::Post(std::function<void()> event) {
    {
        const std::lock_guard lock(queue_->mutex);
        if (queue_->stop) {
            return;
        }
        queue_->events.push_back(std::move(event));
    }
    queue_->changed.notify_all();
}

void EventDispatcher::Run(const std::shared_ptr<Queue>& queue) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return queue->stop || !queue->events.empty(); });
        if (queue->stop) {
            return;
        }
        std::function<void()> event = std::move(queue->events.front());
        queue->events.pop_front();
        lock.unlock();
        event();
        // Destroys the event's captures before the mutex is taken again, because their destructors
        // may call Post or Stop.
        event = nullptr;
        lock.lock();
    }
}

}  // namespace clientcore
