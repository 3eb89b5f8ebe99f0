/*
 * Receives the UPnP service's events and turns a well-formed WLANEvent into a message for the
 * listener. StateVariableChanged takes the lock and passes the variable to its handler, which runs
 * with the lock held. A message gets through only when relay_ is set, after Open and before
 * Detach, which clears the listener and tracer under the same lock. Events that are malformed or
 * dropped are still answered with S_OK.
 */
#include "upnp_event_sink.h"

#include "mac_text.h"
#include "packet_dump.h"
#include "sc_message.h"

#include "com/bstr.h"
#include "upnp/variant_arguments.h"

#include <string_view>
#include <vector>

namespace {

// WLANEvent: event type (1 byte), the enrollee's MAC address as text (17), the message body.
constexpr size_t kMacTextOffset = 1;
// Six pairs of hex digits and five separators: 12 + 5 = 17.
constexpr size_t kMacTextLen = 17;
// 1 + 17 = 18, the index of the first body byte.
constexpr size_t kBodyOffset = kMacTextOffset + kMacTextLen;

// The null test has to come first, since building a string view from a null pointer is undefined.
bool SameName(LPCWSTR name, std::u16string_view expected) {
    return name != nullptr && std::u16string_view(name) == expected;
}

}  // namespace

CUpnpEventSink::CUpnpEventSink(ITracer* tracer, IConnectionListener* listener,
                               IUPnPService* service, bool relay)
    : tracer_(tracer), listener_(listener), service_(service), relay_(relay) {}

void CUpnpEventSink::Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
}

void CUpnpEventSink::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    tracer_ = nullptr;
    listener_ = nullptr;
}

HRESULT CUpnpEventSink::StateVariableChanged(IUPnPService* service, LPCWSTR name, VARIANT value) {
    std::lock_guard<std::mutex> guard(lock_);
    // A null listener marks a detached sink. The tracer is cleared along with it, so this test
    // must stay ahead of every trace call.
    if (listener_ == nullptr)
        return S_OK;
    if (service == nullptr) {
        tracer_->Trace(SC_TRACE_ERROR, u"Null service object pointer received!");
        return S_OK;
    }
    ComBstr id;
    if (FAILED(service->get_Id(id.Put())))
        return S_OK;
    tracer_->Trace(SC_TRACE_INFO,
                   u"StateVariableChanged called for state variable %s with the value type =0x%x!",
                   name != nullptr ? name : u"", value.vt);
    if (SameName(name, u"STAStatus") || SameName(name, u"APStatus"))
        OnStatus(name, value);
    else if (SameName(name, u"WLANEvent"))
        OnWlanEvent(value);
    else
        tracer_->Trace(SC_TRACE_ERROR, u"Unknown state variable event");
    return S_OK;
}

void CUpnpEventSink::OnStatus(const WCHAR* name, const VARIANT& value) {
    // VARIANT keeps its values in a union, so bVal means something only once the type is known to
    // be VT_UI1.
    if (value.vt != VT_UI1) {
        tracer_->Trace(SC_TRACE_ERROR, u"%s state change is not in VT_UI1 format", name);
        return;
    }
    if (value.bVal != 0)
        tracer_->Trace(SC_TRACE_INFO, u"%s state changed to 0x%x", name, value.bVal);
}

void CUpnpEventSink::OnWlanEvent(const VARIANT& value) {
    std::vector<uint8_t> bytes;
    if (value.vt != (VT_ARRAY | VT_UI1) || !upnp::ReadByteArray(value, &bytes)) {
        tracer_->Trace(SC_TRACE_ERROR, u"WLAN Event is not in VT_UI1 format");
        return;
    }
    tracer_->Trace(SC_TRACE_INFO, u"WLAN Event");
    // An event of exactly 18 bytes has no body and is refused; 19 bytes give a body of one. The
    // test also guarantees that the MAC text read below lies inside the buffer.
    if (bytes.size() <= kBodyOffset) {
        tracer_->Trace(SC_TRACE_ERROR, u"WLAN Event with size=%d", static_cast<int>(bytes.size()));
        PacketDump(tracer_, SC_TRACE_INFO, bytes, SC_DUMP_RECEIVED);
        return;
    }
    std::string_view macText(reinterpret_cast<const char*>(bytes.data()) + kMacTextOffset,
                             kMacTextLen);
    BYTE mac[SC_MAC_LEN];
    if (!ParseStrictMacText(macText, mac)) {
        tracer_->Trace(SC_TRACE_ERROR, u"WLAN Event without a MAC address, dropped");
        return;
    }
    // The extra zeroed unit terminates the text for %s, as the view into the event bytes has no
    // terminator of its own.
    WCHAR text[kMacTextLen + 1] = {};
    std::copy(macText.begin(), macText.end(), text);
    tracer_->Trace(SC_TRACE_INFO, u"WlanEvent received type: %i, mac: %s", bytes[0], text);
    // The relay and open tests come after the trace above, so a dropped event still leaves its
    // type and address in the trace.
    if (!relay_) {
        tracer_->Trace(SC_TRACE_INFO, u"WLAN Event dropped: this run does not relay");
        return;
    }
    if (!open_) {
        tracer_->Trace(SC_TRACE_INFO, u"WLAN Event from before the subscription, dropped");
        return;
    }
    ByteSpan body(bytes.data() + kBodyOffset, bytes.size() - kBodyOffset);
    CScMessagePtr message = CScMessage::Create(0, body);
    // Set before the message is handed over, so that the receiver can tell which enrollee sent it.
    message->SetMacAddress(mac);
    tracer_->Trace(SC_TRACE_INFO, u"Received Message: %s", message->GetTypeName());
    PacketDump(tracer_, SC_TRACE_PACKETS, body, SC_DUMP_RECEIVED);
    listener_->OnMessage(message.get());
}

HRESULT CUpnpEventSink::ServiceInstanceDied(IUPnPService* service) {
    std::lock_guard<std::mutex> guard(lock_);
    if (listener_ == nullptr || service != service_)
        return S_OK;
    tracer_->Trace(SC_TRACE_WARNING, u"ServiceInstanceDied called for the UPnP service");
    listener_->OnLinkEvent(3);
    return S_OK;
}
