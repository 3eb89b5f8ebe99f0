// OID sets are outside input for the radio: any sequence of sets, with any data, must be refused or
// applied without reading outside the data, and every query answered afterwards must be whole.
#include <cstddef>
#include <cstdint>

#include "driver/ndis_wlan.h"
#include "radio.h"

namespace {

constexpr uint32_t kOids[] = {
    driver::OID_802_11_BSSID,
    driver::OID_802_11_SSID,
    driver::OID_802_11_INFRASTRUCTURE_MODE,
    driver::OID_802_11_DISASSOCIATE,
    driver::OID_802_11_AUTHENTICATION_MODE,
    driver::OID_802_11_BSSID_LIST_SCAN,
    driver::OID_802_11_ENCRYPTION_STATUS,
    driver::OID_VENDOR_START_SCAN,
    driver::OID_VENDOR_ANNOUNCED_IES,
    driver::OID_802_11_BSSID_LIST,
    driver::OID_GEN_SUPPORTED_LIST,
    driver::OID_802_11_CAPABILITY,
    driver::OID_VENDOR_REGULATORY,
    driver::OID_802_11_STATISTICS,
    driver::OID_GEN_LINK_SPEED,
};

driver::AdapterConfig FuzzAdapter() {
    driver::AdapterConfig config;
    config.radio.driverId = 0x17EC;
    config.radio.announcedIes = true;
    driver::AccessPointConfig open;
    open.bssid = {2, 0, 0, 0, 1, 1};
    open.ssid = {'A'};
    driver::AccessPointConfig adhoc = open;
    adhoc.bssid[5] = 2;
    adhoc.infrastructure = false;
    adhoc.privacy = true;
    config.radio.accessPoints = {open, adhoc};
    return config;
}

}  // namespace

// Input: records of {OID index, data length, data}; a record cut short ends the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    driver::Radio radio(FuzzAdapter(), [](uint32_t, driver::ByteView) {});
    size_t offset = 0;
    while (offset + 2 <= size) {
        uint32_t oid = kOids[data[offset] % std::size(kOids)];
        size_t length = data[offset + 1];
        offset += 2;
        if (length > size - offset)
            break;
        radio.Set(oid, driver::ByteView(data + offset, length));
        offset += length;
    }
    for (uint32_t oid : kOids)
        radio.Query(oid);
    return 0;
}
