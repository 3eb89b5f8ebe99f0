/*
 * Switches the radio off while a wired link is up and gives it back afterwards. Activation enters
 * COM, connects to WMI, registers four notification queries on one sink and then applies the
 * present wired state. Any failing step goes through the same teardown as a deactivation, so the
 * services pointer is non-null only while the subscription is being built or stands. A flag
 * remembers that the rule itself turned the radio off, and only then is it turned on again.
 */
#include "vn_lan_monitor.h"

#include "com/bstr.h"
#include "com/co_create.h"
#include "vn_wired_lan.h"
#include "win32/com_apartment.h"

namespace {

constexpr const char16_t* kQueries[] = {
    u"SELECT * FROM MSNdis_StatusMediaConnect ",
    u"SELECT * FROM MSNdis_NotifyAdapterArrival ",
    u"SELECT * FROM MSNdis_StatusMediaDisconnect ",
    u"SELECT * FROM MSNdis_NotifyAdapterRemoval ",
};
constexpr const char16_t* kFailed = u"VnAppPropSheet::ActivateLANMonitoring():Failed\n";

}  // namespace

// The interface pointers must be released before COM is left, so this cannot wait for the members'
// own destructors.
VnLanMonitor::~VnLanMonitor() {
    Unsubscribe();
    if (com_initialized_) {
        CoUninitialize();
    }
}

bool VnLanMonitor::InitializeCom() {
    if (com_initialized_) {
        return true;
    }
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // This also fails when the thread is already in a single-threaded apartment; nothing is to be
    // undone then.
    if (FAILED(entered)) {
        host_.Trace(kFailed);
        return false;
    }
    // Security is set once per process; a later set-up finds it in place.
    const HRESULT security =
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(security) && security != RPC_E_TOO_LATE) {
        // Balances the successful entry above, as the destructor leaves COM only when
        // com_initialized_ is set.
        CoUninitialize();
        host_.Trace(u"VnAppPropSheet::ActivateLANMonitoring():Security Initialization Failed\n");
        return false;
    }
    com_initialized_ = true;
    return true;
}

int VnLanMonitor::Fail(const char16_t* line) {
    host_.Trace(line);
    Unsubscribe();
    return 1;
}

int VnLanMonitor::Activate() {
    host_.Trace(u"VnAppPropSheet::ActivateLANMonitoring()\n");
    if (IsActive()) {
        Deactivate();
    }
    if (!InitializeCom()) {
        return 1;
    }
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator_.PutVoid()))) {
        return Fail(kFailed);
    }
    const ComBstr wmi(u"ROOT\\WMI");
    if (FAILED(locator_->ConnectServer(wmi.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       services_.Put()))) {
        return Fail(kFailed);
    }
    host_.Trace(
        u"VnAppPropSheet::ActivateLANMonitoring():Connected to ROOT\\CIMV2 WMI namespace\n");
    // Calls through the services proxy need impersonation, so the blanket is set before the first
    // query is sent.
    if (FAILED(CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE))) {
        return Fail(kFailed);
    }
    if (!Subscribe()) {
        return Fail(
            u"VnAppPropSheet::ActivateLANMonitoring():ExecNotificationQueryAsync failed \n");
    }
    // Applied after subscribing, so a change between the two steps still arrives as a
    // notification.
    OnLanStatusChange(VnIsWiredLanConnected() ? 1 : 0);
    host_.Trace(u"VnAppPropSheet::ActivateLANMonitoring():Exit\n");
    return 0;
}

// The apartment, the sink and its stub, each creation checked, then the four queries, each of
// which must be accepted.
bool VnLanMonitor::Subscribe() {
    if (FAILED(CoCreateInstance(CLSID_UnsecuredApartment, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUnsecuredApartment, apartment_.PutVoid()))) {
        return false;
    }
    // WMI is given the stub, not the sink itself; the same stub pointer is needed later to cancel.
    sink_ = VnLanEventSink::Create(owner_);
    if (sink_.Get() == nullptr ||
        FAILED(apartment_->CreateObjectStub(static_cast<IWbemObjectSink*>(sink_.Get()),
                                            stub_.Put())) ||
        stub_.Get() == nullptr ||
        FAILED(stub_->QueryInterface(IID_IWbemObjectSink, stub_sink_.PutVoid()))) {
        return false;
    }
    const ComBstr language(u"WQL");
    for (const char16_t* query : kQueries) {
        const ComBstr text(query);
        if (services_->ExecNotificationQueryAsync(language.Get(), text.Get(), WBEM_FLAG_SEND_STATUS,
                                                  nullptr, stub_sink_.Get()) != WBEM_S_NO_ERROR) {
            // Queries accepted before the failing one are cancelled by Fail in the caller.
            return false;
        }
    }
    return true;
}

int VnLanMonitor::Deactivate() {
    host_.Trace(u"VnAppPropSheet::DeactivateLANMonitoring()\n");
    Unsubscribe();
    return 0;
}

void VnLanMonitor::Unsubscribe() {
    // One cancel covers all four queries, since they share this sink pointer. It must precede the
    // resets, which drop the services it is called on.
    if (services_.Get() != nullptr && stub_sink_.Get() != nullptr) {
        // Returns once no call of the sink runs or will run.
        services_->CancelAsyncCall(stub_sink_.Get());
    }
    stub_sink_.Reset();
    sink_.Reset();
    stub_.Reset();
    apartment_.Reset();
    services_.Reset();
    locator_.Reset();
}

bool VnLanMonitor::RadioIsOn() {
    int32_t state = 0;
    // A state that cannot be read counts as on, so a lost link then switches nothing.
    return !host_.ReadRadioState(&state) || state < 1 || state > 3;
}

int VnLanMonitor::OnLanStatusChange(WPARAM connected) {
    host_.Trace(u"VnAppPropSheet::OnLANStatusChange()\n");
    const bool on = RadioIsOn();
    if (connected == 1 && on) {
        host_.SwitchRadio();
        // Read back after the command, so a switch that did not take effect is not undone later.
        radio_switched_off_ = !RadioIsOn();
    } else if (connected != 1 && !on && radio_switched_off_) {
        host_.SwitchRadio();
        radio_switched_off_ = false;
    }
    host_.Trace(u"VnAppPropSheet::OnLANStatusChange(): Exit\n");
    return 0;
}

// Passing 0 acts as a lost link even while the cable is in; a radio the user switched off stays
// off.
void VnLanMonitor::Stop() {
    Deactivate();
    OnLanStatusChange(0);
}
