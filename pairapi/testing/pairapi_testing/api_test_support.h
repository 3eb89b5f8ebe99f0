// Test support for the setup API against the simulated driver, in the test's process or in a
// client process: a driver started from a configuration of the test's own, a recorder that is the
// client's API and adapter listener, and readers of the driver's request log.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "com/object_base.h"
#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "pairapi/krl_interfaces.h"

// The simulated driver of one test, started from `config` on the first device open or hook.
class ScopedSimDriver {
public:
    explicit ScopedSimDriver(const std::string& config, const std::string& tag = "pairapi") {
        path_ = "/tmp/" + tag + "-driver-" + std::to_string(getpid()) + ".conf";
        std::ofstream(path_) << config;
        setenv("KRL_DRIVER_CONFIG", path_.c_str(), 1);
        driver::test::Stop();
        driver::test::ClearRequestLog();
    }
    ~ScopedSimDriver() {
        driver::test::Stop();
        std::remove(path_.c_str());
    }
    ScopedSimDriver(const ScopedSimDriver&) = delete;
    ScopedSimDriver& operator=(const ScopedSimDriver&) = delete;

private:
    std::string path_;
};

// An adapter section of the driver configuration; more lines may follow it.
inline std::string AdapterSection(const std::string& guid, const std::string& description,
                                  const std::string& mac) {
    return "adapter {" + guid + "}\ndescription " + description + "\nmac " + mac +
           "\nbackend simulated\n";
}

// Waits, with a limit, until a condition over recorded items holds.
template <class Item>
class Recorded {
public:
    void Add(Item item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        changed_.notify_all();
    }
    std::vector<Item> Items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    bool WaitFor(const std::function<bool(const std::vector<Item>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(items_); });
    }
    bool WaitForItem(const std::function<bool(const Item&)>& match) const {
        return WaitFor([&](const std::vector<Item>& items) {
            return std::any_of(items.begin(), items.end(), match);
        });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Item> items_;
};

struct ApiEvent {
    KrlApiEvent event;
    std::u16string text;
};

// The client's listener on the API root and on adapters.
class CClientRecorder final
    : public ComObject<CClientRecorder, IKrlApiListener, IKrlAdapterListener> {
public:
    HRESULT OnKrlApiTraceMessage(LONG, BSTR message) override {
        traces.Add(message ? std::u16string(message, SysStringLen(message)) : std::u16string());
        if (on_trace)
            on_trace();
        return S_OK;
    }
    HRESULT OnKrlApiEvent(KrlApiEvent event, BSTR evtString) override {
        api_events.Add({event, evtString ? std::u16string(evtString) : std::u16string()});
        return S_OK;
    }
    HRESULT OnKrlAdapterEvent(KrlAdapterEvent event) override {
        adapter_events.Add(event);
        if (on_adapter_event)
            on_adapter_event(event);
        return S_OK;
    }

    bool HasTraceStartingWith(const std::u16string& prefix) const {
        const std::vector<std::u16string> lines = traces.Items();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::u16string& line) { return line.starts_with(prefix); });
    }
    bool WaitForTraceStartingWith(const std::u16string& prefix) const {
        return traces.WaitForItem(
            [&](const std::u16string& line) { return line.starts_with(prefix); });
    }

    Recorded<std::u16string> traces;
    Recorded<ApiEvent> api_events;
    Recorded<KrlAdapterEvent> adapter_events;
    std::function<void(KrlAdapterEvent)> on_adapter_event;  // set before the adapter is used
    std::function<void()> on_trace;                         // set before the root is used
};

// ---- The driver's request log ----

inline std::vector<driver::test::LoggedRequest> ControlRequests(uint32_t code) {
    std::vector<driver::test::LoggedRequest> requests = driver::test::RequestLog();
    std::erase_if(requests, [&](const driver::test::LoggedRequest& request) {
        return request.kind != driver::test::RequestKind::Control || request.code != code;
    });
    return requests;
}

// The routing masks set on adapter handles, in order (the root's own handle sets its
// plug-and-play mask from its thread at any time).
inline std::vector<uint32_t> RoutingMasks() {
    std::vector<uint32_t> masks;
    for (const auto& request : ControlRequests(driver::IOCTL_GAVEX_SET_ROUTING)) {
        if (request.adapter.empty())
            continue;
        if (auto mask = driver::DecodeU32(request.input))
            masks.push_back(*mask);
    }
    return masks;
}

// The issue-event types sent, in order.
inline std::vector<uint32_t> IssuedEvents() {
    std::vector<uint32_t> types;
    for (const auto& request : ControlRequests(driver::IOCTL_GAVEX_ISSUE_EVENT)) {
        if (auto issue = driver::DecodeIssueEvent(request.input))
            types.push_back(issue->eventType);
    }
    return types;
}

// The data of every set of `oid`, in order.
inline std::vector<driver::Bytes> OidSets(uint32_t oid) {
    std::vector<driver::Bytes> sets;
    for (const auto& request : ControlRequests(driver::IOCTL_GAVEX_SET_OID)) {
        const auto set = driver::DecodeOidSetRequest(request.input);
        if (set && set->header.oid == oid)
            sets.emplace_back(set->data.begin(), set->data.end());
    }
    return sets;
}

// The device names the driver was opened by, in order.
inline std::vector<std::u16string> OpenedDevices() {
    std::vector<std::u16string> names;
    for (const auto& request : driver::test::RequestLog()) {
        if (request.kind != driver::test::RequestKind::Open)
            continue;
        std::u16string name(request.input.size() / 2, u'\0');
        for (size_t index = 0; index < name.size(); ++index) {
            name[index] =
                static_cast<char16_t>(request.input[2 * index] | request.input[2 * index + 1] << 8);
        }
        names.push_back(name);
    }
    return names;
}
