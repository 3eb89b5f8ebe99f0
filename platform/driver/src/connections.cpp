// The network connections of the process's running driver.
#include "driver/connections.h"

#include "driver_host.h"
#include "radio.h"

namespace driver {

std::vector<Connection> Connections() {
    // The shared pointer keeps the driver alive for the whole call, even if its host lets go of it
    // meanwhile.
    std::shared_ptr<SimDriver> driver = DriverHost::Instance().Current();
    return driver ? driver->Connections() : std::vector<Connection>{};
}

bool DisableConnection(std::u16string_view adapter) {
    std::shared_ptr<SimDriver> driver = DriverHost::Instance().Current();
    return driver && driver->RemoveAdapter(adapter, true);
}

bool EnableConnection(std::u16string_view adapter, std::string& error) {
    std::shared_ptr<SimDriver> driver = DriverHost::Instance().Current();
    // Only the missing driver is reported here; past this point the error text is left to
    // EnableAdapter.
    if (!driver) {
        error = "no driver runs";
        return false;
    }
    return driver->EnableAdapter(adapter, error);
}

bool ScanConnection(std::u16string_view adapter) {
    std::shared_ptr<SimDriver> driver = DriverHost::Instance().Current();
    // A missing driver and an adapter without a radio both end in false.
    std::shared_ptr<Radio> radio = driver ? driver->FindRadio(adapter) : nullptr;
    return radio && radio->Set(OID_802_11_BSSID_LIST_SCAN, {});
}

}  // namespace driver
