// The test hooks act on the process's running driver.
#include "driver/test_hooks.h"

#include "driver_host.h"
#include "radio.h"

namespace driver::test {
namespace {

// Runs `hook` on the running driver; `otherwise` when none can be started. Hooks answer a value.
template <typename Hook, typename Result = std::invoke_result_t<Hook, SimDriver&>>
Result OnDriver(Hook&& hook, Result otherwise = {}) {
    // The local shared pointer keeps the driver alive until the hook returns, even if another
    // thread calls Stop meanwhile.
    std::shared_ptr<SimDriver> driver = DriverHost::Instance().Current();
    // The fallback is a default-constructed result unless the caller gives one: false, an empty
    // list or a null pointer, so a caller can't tell a missing driver from a plain refusal.
    return driver ? hook(*driver) : otherwise;
}

}  // namespace

// Goes to the host directly, because OnDriver asks for the current driver and may start one just
// to stop it.
void Stop() {
    DriverHost::Instance().Stop();
}

bool InjectAdapterMessage(std::u16string_view adapter, ByteView message) {
    return OnDriver(
        [&](SimDriver& driver) { return driver.InjectAdapterMessage(adapter, message); });
}

bool InjectPnpMessage(ByteView message) {
    return OnDriver([&](SimDriver& driver) {
        driver.InjectPnpMessage(message);
        return true;
    });
}

bool ReceiveFrame(std::u16string_view adapter, ByteView frame) {
    return OnDriver([&](SimDriver& driver) { return driver.ReceiveFrame(adapter, frame); });
}

// Wraps the event twice, first as an adapter event and then as a message of type
// ImdMsg_AdapterEvent, and sends it down the same path as InjectAdapterMessage.
bool RaiseAdapterEvent(std::u16string_view adapter, uint32_t event, ByteView data) {
    Bytes message = EncodeMessage(ImdMsg_AdapterEvent, EncodeAdapterEvent(event, data));
    return InjectAdapterMessage(adapter, message);
}

bool DeliverDiagnosticRequest(std::u16string_view adapter, const DiagnosticRequest& request) {
    return RaiseAdapterEvent(adapter, GavexAdptEvt_MediaSpecificIndication,
                             EncodeDiagnosticRequest(request));
}

bool AddAdapter(const AdapterConfig& adapter, std::string& error) {
    // Set before the call because OnDriver's fallback only returns false and can't explain itself.
    // The text is therefore meaningful only when the result is false.
    error = "no driver runs";
    return OnDriver([&](SimDriver& driver) { return driver.AddAdapter(adapter, error); });
}

bool RemoveAdapter(std::u16string_view adapter) {
    return OnDriver([&](SimDriver& driver) { return driver.RemoveAdapter(adapter); });
}

bool SetFrameSink(std::u16string_view adapter, FrameSink sink) {
    // The lambda captures by reference and moves the sink on, which is sound because OnDriver runs
    // it at most once, before this function returns.
    return OnDriver(
        [&](SimDriver& driver) { return driver.SetFrameSink(adapter, std::move(sink)); });
}

bool SetOidHandler(std::u16string_view adapter, std::shared_ptr<OidHandler> handler) {
    return OnDriver(
        [&](SimDriver& driver) { return driver.SetOidHandler(adapter, std::move(handler)); });
}

bool PutAccessPoint(std::u16string_view adapter, const AccessPointConfig& accessPoint) {
    // Only the lookup runs inside the hook. The radio is then called without the driver's lock,
    // because it raises events with its own lock held and those take the driver's: the order is
    // radio first, driver second.
    std::shared_ptr<driver::Radio> radio =
        OnDriver([&](SimDriver& driver) { return driver.FindRadio(adapter); });
    if (radio)
        radio->PutAccessPoint(accessPoint);
    return radio != nullptr;
}

bool LoseAccessPoint(std::u16string_view adapter, const MacAddress& bssid) {
    std::shared_ptr<driver::Radio> radio =
        OnDriver([&](SimDriver& driver) { return driver.FindRadio(adapter); });
    // False covers both a missing radio and a radio that reports failure for this BSSID.
    return radio && radio->LoseAccessPoint(bssid);
}

bool CarryTraffic(std::u16string_view adapter, const Traffic& traffic) {
    std::shared_ptr<driver::Radio> radio =
        OnDriver([&](SimDriver& driver) { return driver.FindRadio(adapter); });
    if (radio)
        radio->Carry(traffic);
    return radio != nullptr;
}

std::optional<RadioStatus> GetRadioStatus(std::u16string_view adapter) {
    std::shared_ptr<driver::Radio> radio =
        OnDriver([&](SimDriver& driver) { return driver.FindRadio(adapter); });
    if (!radio)
        return std::nullopt;
    return radio->Status();
}

void HoldNext(const RequestSelector& selector) {
    OnDriver([&](SimDriver& driver) {
        // A holding rule carries error 0, while FailNext passes hold as false with the error to
        // give. The constant true returned after it only satisfies OnDriver, which needs a value.
        driver.AddRule(selector, true, 0);
        return true;
    });
}

void FailNext(const RequestSelector& selector, uint32_t error) {
    OnDriver([&](SimDriver& driver) {
        driver.AddRule(selector, false, error);
        return true;
    });
}

bool WaitForHeld(const RequestSelector& selector, std::chrono::milliseconds timeout) {
    return OnDriver([&](SimDriver& driver) { return driver.WaitForHeld(selector, timeout); });
}

bool ReleaseHeld(const RequestSelector& selector) {
    return OnDriver([&](SimDriver& driver) { return driver.ReleaseHeld(selector); });
}

bool FailHeld(const RequestSelector& selector, uint32_t error) {
    return OnDriver([&](SimDriver& driver) { return driver.FailHeld(selector, error); });
}

std::vector<LoggedRequest> RequestLog() {
    return OnDriver([](SimDriver& driver) { return driver.RequestLog(); });
}

void ClearRequestLog() {
    OnDriver([](SimDriver& driver) {
        driver.ClearRequestLog();
        return true;
    });
}

bool WaitForRequest(const std::function<bool(const LoggedRequest&)>& match,
                    std::chrono::milliseconds timeout) {
    // Without a driver this gives false at once and doesn't wait for the timeout.
    return OnDriver([&](SimDriver& driver) { return driver.WaitForRequest(match, timeout); });
}

std::vector<OpenFileState> OpenFiles() {
    return OnDriver([](SimDriver& driver) { return driver.OpenFiles(); });
}

}  // namespace driver::test
