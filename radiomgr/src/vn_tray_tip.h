// The notification icon's tip: composed from what the adapter reports, in the form the shell
// version allows (63 characters before version 5.0, else 127).
#pragma once

#include <cstdint>
#include <string>

#include "window/cstring.h"

// What the tip shows, as the sheet reads it from the adapter, its monitor and its configuration.
struct VnTrayTipFacts {
    uint32_t status_value = 0;  // the adapter's status value (nonzero: the network's test runs)
    CString ssid;
    CString link_status;
    CString signal_strength;
    CString receive_rate;
    CString wireless_mode;  // the monitor's mode text; it picks the rate's suffix
    CString adapter_name;
    CString ip_address;
    CString profile_name;
    bool client_controls = false;  // zero configuration off and this client active
};

// Shell versions as (major << 16) | minor.
inline constexpr uint32_t kVnShellVersion5 = 5u << 16;

// The tip for the facts; without facts (no monitor, no receive rate, radio off) string 138.
CString VnComposeTrayTip(const VnTrayTipFacts* facts, uint32_t shell_version);
