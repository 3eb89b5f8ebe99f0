// Engines against the simulated driver, for tests and benchmarks: a client listener that records
// the engine events, and driver configurations with one wireless adapter of the maker's and the
// access points in reach, their Simple Configuration elements built from a few fields.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"
#include "pairapi_testing/api_test_support.h"

inline const std::string kEngineAdapterGuid = "6B29FC40-CA47-1067-B31D-00DD010662DA";

struct EngineEvent {
    KrlEngineEvents event;
    LONG data;
    std::u16string text;
};

// The client's engine listener; `on_event` (set before the engine starts) runs inside the call.
class CEngineRecorder final : public ComObject<CEngineRecorder, IKrlEngineListener> {
public:
    HRESULT OnKrlEngineEvent(KrlEngineEvents event, LONG evtData, BSTR evtString) override {
        events.Add(
            {event, evtData,
             evtString ? std::u16string(evtString, SysStringLen(evtString)) : std::u16string()});
        if (on_event)
            on_event(event, evtData);
        return S_OK;
    }

    // The event numbers so far, message events (14, 15) left out when `messages` is false.
    std::vector<int> Numbers(bool messages = true) const {
        std::vector<int> numbers;
        for (const EngineEvent& item : events.Items()) {
            const bool message = item.event == KrlEngEvt_SupplicantReceivedMsg ||
                                 item.event == KrlEngEvt_SupplicantSentMsg;
            if (messages || !message)
                numbers.push_back(item.event);
        }
        return numbers;
    }
    bool WaitForEvent(KrlEngineEvents event,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return events.WaitFor(
            [&](const std::vector<EngineEvent>& items) {
                return std::any_of(items.begin(), items.end(),
                                   [&](const EngineEvent& item) { return item.event == event; });
            },
            limit);
    }
    // Waits until `event` has been seen `count` times.
    bool WaitForCount(KrlEngineEvents event, size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return events.WaitFor(
            [&](const std::vector<EngineEvent>& items) {
                return static_cast<size_t>(std::count_if(
                           items.begin(), items.end(),
                           [&](const EngineEvent& item) { return item.event == event; })) >= count;
            },
            limit);
    }

    Recorded<EngineEvent> events;
    std::function<void(KrlEngineEvents, LONG)> on_event;
};

// The Simple Configuration element of an access point as the configuration's `ie hex:` value.
struct ScElement {
    bool selected_registrar = true;
    int password_id = 0;  // -1: no Device Password ID attribute
    int rf_band = 1;
    std::string uuid_e = "11111111111111111111111111111111";  // 32 hex digits
    bool setup_locked = false;
};

inline std::string ScElementHex(const ScElement& sc) {
    char body[256];
    std::string tlvs =
        "104A000110"
        "1044000102";
    if (sc.setup_locked)
        tlvs += "1057000101";
    if (sc.selected_registrar)
        tlvs += "1041000101";
    if (sc.password_id >= 0) {
        std::snprintf(body, sizeof body, "10120002%04X", sc.password_id);
        tlvs += body;
    }
    tlvs += "10470010" + sc.uuid_e;
    std::snprintf(body, sizeof body, "103C0001%02X", sc.rf_band);
    tlvs += body;
    std::snprintf(body, sizeof body, "DD%02X0050F204", static_cast<unsigned>(tlvs.size() / 2 + 4));
    return body + tlvs;
}

inline std::string AccessPointSection(const std::string& bssid, const std::string& ssid,
                                      const ScElement* sc, int channel = 1) {
    std::string section = "access_point " + bssid + "\n  ssid " + ssid + "\n  channel " +
                          std::to_string(channel) + "\n  privacy yes\n" +
                          "  ie hex:30140100000FAC040100000FAC040100000FAC020000\n";
    if (sc)
        section += "  ie hex:" + ScElementHex(*sc) + "\n";
    return section;
}

// The maker's wireless adapter (below NDIS 6), simulated or bridged to `bridge` in `netns`.
inline std::string EngineAdapterSection(const std::string& mac, const std::string& bridge = "",
                                        const std::string& netns = "") {
    std::string section = "adapter {" + kEngineAdapterGuid +
                          "}\ndescription Veltrix Wireless\nmac " + mac + "\ndriver_id 0x17EC\n";
    section += bridge.empty() ? "backend simulated\n"
                              : "backend bridge " + bridge + "\nnetns " + netns + "\n";
    return section +
           "oid 0xFF00001D hex:EC17\n"
           "oid 0x00010110 u32:0x0501\n"
           "oid 0xFF240001 hex:00\n";
}
