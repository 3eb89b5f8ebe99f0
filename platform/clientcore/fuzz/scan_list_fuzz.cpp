// The scan-list reader on any answer of the driver: it never reads outside the bytes and gives
// no more records than the answer's count; the element search never reads outside a record's
// elements.
#include <cstdlib>

#include "driver/bssid_list.h"
#include "driver/ndis_wlan.h"
#include "scan_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const driver::ByteView bytes(data, size);
    const std::vector<clientcore::ScanEntry> entries = clientcore::DecodeScanList(bytes);
    if (entries.size() > driver::GetU32(bytes, 0).value_or(0)) {
        abort();
    }
    for (const clientcore::ScanEntry& entry : entries) {
        if (entry.ssid.size() > driver::kSsidMaxLength ||
            entry.rates.size() > driver::kSupportedRatesSize) {
            abort();
        }
        driver::FindElement(entry.elements, driver::kIeHtCapabilities);
        driver::FindElement(entry.elements, driver::kIeVendorSpecific, driver::kWmmOui);
    }
    return 0;
}
