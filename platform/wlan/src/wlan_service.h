// The service's state in the process: open client handles, the interfaces as the driver has
// them, and what tests set (failures, automatic-configuration overrides, hidden interfaces, the
// test clock, call counts). One instance per process; every member takes the one lock.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wlan/test_hooks.h"
#include "wlan/wlanapi.h"

namespace wlan {

struct Interface {
    GUID guid;
    std::u16string adapter;  // the driver's adapter name ({GUID})
    std::u16string description;
    bool connected = false;
    bool autoConfig = false;
};

// A failure a test planted for the next call of a function.
struct PlantedFailure {
    DWORD error;
    DWORD reason;
};

struct GuidLess {
    bool operator()(const GUID& left, const GUID& right) const;
};

class Service {
public:
    static Service& Instance();

    HANDLE Open();
    bool Close(HANDLE handle);
    bool IsOpen(HANDLE handle);

    // Counts a call of `function` and answers the failure planted for it, which it consumes.
    std::optional<PlantedFailure> Enter(test::Function function);

    // The driver's present wireless adapters that are not hidden, in the driver's order.
    std::vector<Interface> Interfaces();
    std::optional<Interface> Find(const GUID& guid);

    void PlantFailure(test::Function function, PlantedFailure failure);
    void SetAutoConfig(const GUID& guid, bool enabled);
    void Hide(const GUID& guid, std::chrono::milliseconds delay);
    void AdvanceClock(std::chrono::milliseconds step);
    unsigned CallCount(test::Function function);
    void Reset();

private:
    Service() = default;

    std::mutex mutex_;
    // Everything below is guarded by mutex_.
    std::set<uintptr_t> handles_;
    uintptr_t last_handle_ = 0;
    std::map<test::Function, PlantedFailure> failures_;
    std::map<test::Function, unsigned> calls_;
    std::map<GUID, bool, GuidLess> auto_config_;
    std::map<GUID, std::chrono::milliseconds, GuidLess> hidden_until_;
    std::chrono::milliseconds clock_{0};
};

}  // namespace wlan
