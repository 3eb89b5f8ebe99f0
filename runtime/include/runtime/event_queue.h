// CEventQueue: the queue through which work reaches a worker thread. Producers on any thread
// post; the one consumer takes the elements in arrival order, waiting until one arrives or a
// timeout passes. The queue lock is never held during a wait.
#pragma once

#include <concepts>
#include <deque>
#include <utility>

#include "runtime/kernel_objects.h"
#include "win32/types.h"

// The not-empty event (manual-reset) is set whenever the queue holds an element; it may also be
// set while the queue is empty (after RemoveAll), and a waiter that finds the queue empty clears
// it. The owner may wait on its handle together with other handles and then TryPop.
template <class T>
class CEventQueue {
public:
    static constexpr int kTaken = -1;     // Wait took an element
    static constexpr int kTimedOut = -2;  // Wait's timeout passed (or the wait failed)

    CEventQueue() = default;
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    // Appends a copy; signals the event only on the change from empty to not empty.
    void Post(const T& element) {
        if (PostUnannounced(element)) {
            Announce();
        }
    }

    // Appends a copy without waking the consumer, for a producer with more to do first; true when
    // the queue was empty, and the producer then owes it an Announce.
    bool PostUnannounced(const T& element) {
        runtime::CSectionLock lock(lock_);
        elements_.push_back(element);
        return elements_.size() == 1;
    }

    // Wakes the consumer for what was posted unannounced (a consumer that took it already finds
    // the queue empty and waits again).
    void Announce() { not_empty_.Set(); }

    // Takes the front element into `out` (kTaken), waiting up to `timeout` ms afresh each time
    // the queue is found empty; kTimedOut leaves `out` unchanged.
    int Wait(T& out, DWORD timeout) {
        for (;;) {
            {
                runtime::CSectionLock lock(lock_);
                if (!elements_.empty()) {
                    out = std::move(elements_.front());
                    elements_.pop_front();
                    return kTaken;
                }
                not_empty_.Reset();
            }
            if (not_empty_.Wait(timeout) != WAIT_OBJECT_0) {
                return kTimedOut;
            }
        }
    }

    // Takes the front element into `out` without blocking; false (out unchanged) when empty.
    bool TryPop(T& out) {
        runtime::CSectionLock lock(lock_);
        if (elements_.empty()) {
            return false;
        }
        out = std::move(elements_.front());
        elements_.pop_front();
        if (elements_.empty()) {
            not_empty_.Reset();
        }
        return true;
    }

    // Destroys every element.
    void Clear() {
        runtime::CSectionLock lock(lock_);
        elements_.clear();
        not_empty_.Reset();
    }

    // For queues of {event id, data} pairs: removes every element whose id is `event_id`, keeps
    // the others in order and answers how many went. The event is not touched.
    int RemoveAll(int event_id) requires requires(const T& element) {
        { element.first == event_id } -> std::convertible_to<bool>;
    }
    {
        runtime::CSectionLock lock(lock_);
        const size_t before = elements_.size();
        std::erase_if(elements_,
                      [event_id](const T& element) { return element.first == event_id; });
        return static_cast<int>(before - elements_.size());
    }

    HANDLE NotEmptyEvent() const { return not_empty_.Handle(); }

private:
    std::deque<T> elements_;  // arrival order; guarded by lock_
    runtime::CCriticalSection lock_;
    runtime::CManualResetEvent not_empty_{false};
};
