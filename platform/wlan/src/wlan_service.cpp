/*
 * Holds the handles and everything tests set behind one lock, and merges the overrides into the
 * driver's adapters each time a list is asked for. No adapter is cached: Interfaces reads the
 * driver afresh and Find searches that same list, so an adapter that is hidden or disabled is
 * missing from both. Time moves only through AdvanceClock.
 */
#include "wlan_service.h"

#include <cstring>

#include "driver/connections.h"

namespace wlan {

// Orders by the 16 raw bytes, which is enough for a map key but is not the order of the GUIDs'
// text.
bool GuidLess::operator()(const GUID& left, const GUID& right) const {
    return std::memcmp(&left, &right, sizeof(GUID)) < 0;
}

Service& Service::Instance() {
    static auto* service =
        new Service;  // never destroyed: clients may call while the process exits
    return *service;
}

HANDLE Service::Open() {
    std::lock_guard lock(mutex_);
    // The counter only grows, giving 4, 8, 12 and so on: the first handle is not null, and a
    // closed value is not handed out again.
    last_handle_ += 4;
    handles_.insert(last_handle_);
    return reinterpret_cast<HANDLE>(last_handle_);
}

bool Service::Close(HANDLE handle) {
    std::lock_guard lock(mutex_);
    return handles_.erase(reinterpret_cast<uintptr_t>(handle)) == 1;
}

bool Service::IsOpen(HANDLE handle) {
    std::lock_guard lock(mutex_);
    return handles_.contains(reinterpret_cast<uintptr_t>(handle));
}

std::optional<PlantedFailure> Service::Enter(test::Function function) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so calls that fail by planting count too.
    ++calls_[function];
    auto planted = failures_.find(function);
    if (planted == failures_.end())
        return std::nullopt;
    // Copied first, because the erase invalidates the iterator.
    PlantedFailure failure = planted->second;
    failures_.erase(planted);
    return failure;
}

std::vector<Interface> Service::Interfaces() {
    // The driver is asked before the lock is taken, so other clients do not wait on it.
    std::vector<driver::Connection> connections = driver::Connections();
    std::lock_guard lock(mutex_);
    std::vector<Interface> interfaces;
    for (const driver::Connection& connection : connections) {
        Interface found{GUID_NULL, connection.adapter, connection.description,
                        connection.mediaConnected, connection.autoConfig};
        if (!connection.wireless || !connection.enabled ||
            FAILED(CLSIDFromString(connection.adapter.c_str(), &found.guid)))
            continue;
        auto hidden = hidden_until_.find(found.guid);
        // A delay of 2000 set at clock 0 hides the interface at 1999 and shows it at 2000.
        if (hidden != hidden_until_.end() && clock_ < hidden->second)
            continue;
        // A test's override wins over the driver's setting.
        if (auto flag = auto_config_.find(found.guid); flag != auto_config_.end())
            found.autoConfig = flag->second;
        interfaces.push_back(std::move(found));
    }
    return interfaces;
}

std::optional<Interface> Service::Find(const GUID& guid) {
    for (Interface& found : Interfaces()) {
        if (IsEqualGUID(found.guid, guid))
            return std::move(found);
    }
    return std::nullopt;
}

void Service::PlantFailure(test::Function function, PlantedFailure failure) {
    std::lock_guard lock(mutex_);
    // A second failure planted before the call replaces the first.
    failures_[function] = failure;
}

void Service::SetAutoConfig(const GUID& guid, bool enabled) {
    std::lock_guard lock(mutex_);
    auto_config_[guid] = enabled;
}

void Service::Hide(const GUID& guid, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    hidden_until_[guid] = clock_ + delay;
}

void Service::AdvanceClock(std::chrono::milliseconds step) {
    std::lock_guard lock(mutex_);
    clock_ += step;
}

unsigned Service::CallCount(test::Function function) {
    std::lock_guard lock(mutex_);
    return calls_[function];
}

void Service::Reset() {
    // The clock can run on because Hide measures its delay from the current reading.
    std::lock_guard lock(mutex_);
    failures_.clear();
    calls_.clear();
    auto_config_.clear();
    hidden_until_.clear();
}

}  // namespace wlan
