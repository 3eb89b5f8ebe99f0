// The sinks registered with an object of the library, each with its event mask. Calls are made
// outside the list's lock; Unregister returns only when no call of the sink runs or will run,
// except when it is called from inside a call (it cannot wait for itself then). Safe on any
// thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace clientcore {

template <typename Sink>
class SinkList {
public:
    // False when the sink is already registered.
    bool Register(Sink* sink, uint32_t mask) {
        const std::lock_guard lock(mutex_);
        if (Find(sink) != entries_.end()) {
            return false;
        }
        entries_.push_back({sink, mask});
        return true;
    }

    // False when the sink was not registered.
    bool Unregister(Sink* sink) {
        std::unique_lock lock(mutex_);
        const auto entry = Find(sink);
        if (entry == entries_.end()) {
            return false;
        }
        entries_.erase(entry);
        changed_.wait(lock, [&] {
            return std::none_of(calls_.begin(), calls_.end(), [&](const Call& call) {
                return call.sink == sink && call.thread != std::this_thread::get_id();
            });
        });
        return true;
    }

    // Calls `call` for each sink whose mask shares a bit with `bits`, one after the other.
    void Notify(uint32_t bits, const std::function<void(Sink*)>& call) {
        std::unique_lock lock(mutex_);
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& entry : snapshot) {
            if ((entry.mask & bits) == 0 || Find(entry.sink) == entries_.end()) {
                continue;  // not for these events, or unregistered meanwhile
            }
            calls_.push_back({entry.sink, std::this_thread::get_id()});
            lock.unlock();
            call(entry.sink);
            lock.lock();
            calls_.erase(std::find(calls_.begin(), calls_.end(),
                                   Call{entry.sink, std::this_thread::get_id()}));
            changed_.notify_all();
        }
    }

    bool Empty() const {
        const std::lock_guard lock(mutex_);
        return entries_.empty();
    }

private:
    struct Entry {
        Sink* sink;
        uint32_t mask;
    };
    struct Call {
        Sink* sink;
        std::thread::id thread;
        bool operator==(const Call&) const = default;
    };

    typename std::vector<Entry>::iterator Find(Sink* sink) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.sink == sink; });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;  // guarded by mutex_
    std::vector<Call> calls_;     // calls running now; guarded by mutex_
};

}  // namespace clientcore
