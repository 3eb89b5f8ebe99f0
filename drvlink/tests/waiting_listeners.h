// Listeners for the tests through the library: they record every call, from whatever thread it
// comes, and let the test wait for the call it expects.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "drvlink/adapter_link.h"
#include "drvlink/imd_main.h"
#include "listener_call.h"

class CallLog {
public:
    // Notifies under the lock, so that a waiter that returns (and may destroy this log) finds
    // the notifying thread done with it.
    void Add(ListenerCall call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        changed_.notify_all();
    }

    std::vector<ListenerCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The calls of one operation ("trace", "event", "eapol", ...).
    std::vector<ListenerCall> Calls(const std::string& operation) const {
        std::vector<ListenerCall> calls = Calls();
        std::erase_if(calls, [&](const ListenerCall& call) { return call.operation != operation; });
        return calls;
    }

    bool HasTrace(const std::u16string& line) const {
        const std::vector<ListenerCall> traces = Calls("trace");
        return std::any_of(traces.begin(), traces.end(),
                           [&](const ListenerCall& call) { return call.text == line; });
    }

    // Waits until `done` holds for the calls so far; false after `limit`.
    bool WaitFor(const std::function<bool(const std::vector<ListenerCall>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(calls_); });
    }

    // Waits until the line arrived `count` times.
    bool WaitForTrace(const std::u16string& line, size_t count = 1) const {
        return WaitFor([&](const std::vector<ListenerCall>& calls) {
            return static_cast<size_t>(
                       std::count_if(calls.begin(), calls.end(), [&](const ListenerCall& call) {
                           return call.operation == "trace" && call.text == line;
                       })) >= count;
        });
    }

    // Waits until `count` calls of the operation arrived.
    bool WaitForCount(const std::string& operation, size_t count) const {
        return WaitFor([&](const std::vector<ListenerCall>& calls) {
            return static_cast<size_t>(
                       std::count_if(calls.begin(), calls.end(), [&](const ListenerCall& call) {
                           return call.operation == operation;
                       })) >= count;
        });
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ListenerCall> calls_;  // guarded by mutex_
};

// Holds the threads that call Pass until the test opens it.
class Gate {
public:
    void Pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;  // guarded by mutex_
};

class WaitingLinkListener : public IImdAdapterLinkListener, public CallLog {
public:
    void OnLinkEapolPacket(const uint8_t* frame, unsigned length) override {
        AddBytes("eapol", -1, frame, length);
    }
    void OnLinkVendorLogData(const uint8_t* data, unsigned length) override {
        AddBytes("vendor", -1, data, length);
    }
    void OnLinkAdapterEvent(int event, const void* data, unsigned length) override {
        AddBytes("event", event, static_cast<const uint8_t*>(data), length);
    }
    void OnLinkTrace(const char16_t* line) override { Add({"trace", -1, {}, line}); }
    void OnLinkIappPacket(const uint8_t* frame, unsigned length) override {
        AddBytes("iapp", -1, frame, length);
    }

private:
    void AddBytes(const char* operation, int event, const uint8_t* data, unsigned length) {
        Add({operation, event, std::vector<uint8_t>(data, data + length)});
    }
};

class WaitingMainListener : public IImdMainListener, public CallLog {
public:
    void OnImdMainEvent(unsigned event, const char16_t* name) override {
        Add({"pnp", static_cast<int>(event), {}, name != nullptr ? name : u"", name == nullptr});
    }
    void OnImdMainTrace(const char16_t* line) override { Add({"trace", -1, {}, line}); }
};
