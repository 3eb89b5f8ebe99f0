// A scripted client library for the store's tests, linked in place of libclientcore.so: this
// WcLoadAPI2 hands out a root whose managers, adapters, configurations and profiles answer as the
// script says, and the log records what the store did. Profiles persist across loads, as the
// library's store does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clientcore/clientcore.h"

namespace fake_clientcore {

struct Script {
    bool loads = true;
    bool profile_manager = true;
    bool adapter_manager = true;
    WcStatus validate = WC_STATUS_SUCCESS;
    WcStatus create = WC_STATUS_SUCCESS;
    bool create_gives_null = false;
    WcStatus set_data = WC_STATUS_SUCCESS;
    bool adapter_config = true;
    WcStatus activate = WC_STATUS_SUCCESS;
    std::vector<std::array<uint8_t, 6>> adapters = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x66},
                                                    {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
};

struct StoredProfile {
    WcProfileData data;
};

struct Log {
    int loads = 0;  // calls of WcLoadAPI2
    int roots_handed = 0;
    int root_releases = 0;
    int adapters_handed = 0;
    int adapter_releases = 0;
    int profiles_created = 0;
    int set_data_calls = 0;
    std::vector<std::unique_ptr<StoredProfile>> profiles;
    std::optional<int> activated_adapter;  // index of the adapter whose configuration activated
    std::u16string activated_profile;
    std::u16string source;
};

Script& CurrentScript();
Log& CurrentLog();
// A fresh script and log, and an empty store.
void Reset();
// The stored profile of that name, or null.
const WcProfileData* StoredData(const std::u16string& name);

}  // namespace fake_clientcore
