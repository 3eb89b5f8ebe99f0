/*
 * Carries WSC messages as byte-array arguments of UPnP actions. Connect has to succeed first,
 * because it finds the service the actions are invoked on and registers the event sink. Send then
 * picks the action by relay_: PutMessage takes the reply from the action's output and passes it to
 * the listener through Deliver, while PutWLANResponse asks for no output and leaves replies to the
 * sink. The destructor withdraws the callback and detaches the sink.
 */
#include "upnp_connection.h"

#include "mac_text.h"
#include "packet_dump.h"
#include "sc_message.h"

#include "com/bstr.h"
#include "upnp/variant_arguments.h"

namespace {

constexpr const WCHAR* kServiceId = u"urn:wifialliance-org:serviceId:WFAWLANConfig1";
constexpr BYTE kEventTypeEapMessage = 2;

ComVariant ByteArrayOf(const CScMessage& message) {
    ByteSpan body = message.Body();
    return upnp::MakeByteArray(std::vector<uint8_t>(body.begin(), body.end()));
}

ComVariant ByteValue(BYTE value) {
    ComVariant variant;
    variant.Get().vt = VT_UI1;
    variant.Get().bVal = value;
    return variant;
}

// The type is set only once the allocation has succeeded, so a failure never yields a VT_BSTR
// variant with a null string.
ComVariant TextValue(const std::u16string& text) {
    ComVariant variant;
    variant.Get().bstrVal = SysAllocString(text.c_str());
    if (variant.Get().bstrVal != nullptr)
        variant.Get().vt = VT_BSTR;
    return variant;
}

}  // namespace

CUpnpConnection::CUpnpConnection(ITracer* tracer, IConnectionListener* listener,
                                 IUPnPDevice* device, bool relay)
    : CConnection(tracer, listener), device_(device), relay_(relay) {
    tracer_->Trace(SC_TRACE_DETAIL, u"Created Upnp Connection");
}

CUpnpConnection::~CUpnpConnection() {
    // Set only after AddCallback succeeded, so a Connect that failed earlier leaves no callback to
    // remove.
    if (subscribed_) {
        ComPtr<IKrlUpnpServiceCallbacks> callbacks;
        if (SUCCEEDED(service_.As(&callbacks)))
            callbacks->RemoveCallback(sink_.Get());
    }
    // Tested apart from subscribed_, because a failed AddCallback leaves a sink without a
    // subscription. Detach waits for a delivery in progress, which may still be using the listener
    // and tracer.
    if (sink_)
        sink_->Detach();
    tracer_->Trace(SC_TRACE_DETAIL, u"Destroyed Upnp Connection");
}

int CUpnpConnection::Connect() {
    if (!device_)
        return E_POINTER;
    ComPtr<IUPnPServices> services;
    HRESULT result = device_->get_Services(services.Put());
    if (FAILED(result))
        return result;
    // A success code does not rule out a null pointer, so the result and the pointer are tested
    // separately, here and for the service below.
    if (!services)
        return E_POINTER;
    ComBstr id(kServiceId);
    result = services->get_Item(id.Get(), service_.Put());
    if (FAILED(result))
        return result;
    if (!service_)
        return E_POINTER;
    sink_ = CUpnpEventSink::Create(tracer_, listener_, service_.Get(), relay_);
    result = service_->AddCallback(sink_.Get());
    if (FAILED(result)) {
        tracer_->Trace(SC_TRACE_ERROR, u"Run(STA) : AddCallback failed - HRESULT 0x%x", result);
        return result;
    }
    subscribed_ = true;
    // The events delivered during AddCallback were the service's state before this run.
    sink_->Open();
    return S_OK;
}

// The EAP identifier and the destination have no use on this transport; in relay mode the address
// comes from peer_mac_.
int CUpnpConnection::Send(CScMessage& message, BYTE, const BYTE*) {
    // Dumped before the action runs, so the trace shows the sent packet ahead of its reply, and
    // also when the action fails.
    PacketDump(tracer_, SC_TRACE_PACKETS, message.Body(), SC_DUMP_SENT);
    return relay_ ? PutWLANResponse(message) : PutMessage(message);
}

HRESULT CUpnpConnection::Invoke(const WCHAR* action, const std::vector<ComVariant>& in,
                                std::vector<uint8_t>* answer) {
    if (!service_)
        return E_POINTER;
    ComVariant inArguments;
    HRESULT result = upnp::MakeOutArguments(in, inArguments.Ptr());
    if (FAILED(result))
        return result;
    ComBstr name(action);
    ComVariant out;
    ComVariant returned;
    result = service_->InvokeAction(name.Get(), inArguments.Get(), out.Ptr(), returned.Ptr());
    // With a null answer the output arguments are not looked at, so their number and type cannot
    // make the call fail.
    if (FAILED(result) || answer == nullptr)
        return result;
    std::vector<ComVariant> outArguments;
    // The order of the tests matters: the list must be non-empty before element 0 is touched, and
    // its type must match before the bytes are read. An action that succeeded but whose first
    // output is no byte array still counts as a failure.
    if (FAILED(upnp::ReadInArguments(out.Get(), &outArguments)) || outArguments.empty() ||
        outArguments[0].Get().vt != (VT_ARRAY | VT_UI1) ||
        !upnp::ReadByteArray(outArguments[0].Get(), answer)) {
        return UPNP_E_ERROR_PROCESSING_RESPONSE;
    }
    return S_OK;
}

// The flag governs only the line with the type name; the packet dump and the call to the listener
// happen either way.
void CUpnpConnection::Deliver(const std::vector<uint8_t>& body, int dumpDirection, bool traced) {
    CScMessagePtr message = CScMessage::Create(0, ByteSpan(body.data(), body.size()));
    if (traced)
        tracer_->Trace(SC_TRACE_INFO, u"Received Message: %s", message->GetTypeName());
    PacketDump(tracer_, SC_TRACE_PACKETS, message->Body(), dumpDirection);
    // Posted to the machine's queue: handled after the event that sent the request.
    listener_->OnMessage(message.get());
}

// The answer comes back within the call, so the listener has been given the reply before this
// returns. On failure it gets nothing, and the HRESULT is the only sign.
HRESULT CUpnpConnection::PutMessage(CScMessage& message) {
    std::vector<uint8_t> answer;
    HRESULT result = Invoke(u"PutMessage", {ByteArrayOf(message)}, &answer);
    if (FAILED(result)) {
        tracer_->Trace(SC_TRACE_ERROR, u"PutMessage failed, hresult: 0x%x", result);
        return result;
    }
    Deliver(answer, SC_DUMP_RECEIVED, true);
    return result;
}

// The inputs go in the order message, event type, MAC text. The address is read from peer_mac_ at
// the time of the call, so it has to be set before.
HRESULT CUpnpConnection::PutWLANResponse(CScMessage& message) {
    HRESULT result = Invoke(u"PutWLANResponse",
                            {ByteArrayOf(message), ByteValue(kEventTypeEapMessage),
                             TextValue(FormatMacText(peer_mac_))},
                            nullptr);
    if (FAILED(result))
        tracer_->Trace(SC_TRACE_ERROR, u"PutWLANResponse failed, hresult: 0x%x", result);
    return result;
}

// Does its own dump because it does not go through Send, which chooses only between PutMessage and
// PutWLANResponse.
HRESULT CUpnpConnection::SetSelectedRegistrar(CScMessage& message) {
    PacketDump(tracer_, SC_TRACE_PACKETS, message.Body(), SC_DUMP_SENT);
    tracer_->Trace(SC_TRACE_DETAIL, u"PutSetSelectedRegistrarPacket() : Entering");
    HRESULT result = Invoke(u"SetSelectedRegistrar", {ByteArrayOf(message)}, nullptr);
    if (FAILED(result))
        tracer_->Trace(SC_TRACE_ERROR, u"SetSelectedRegistrar failed, hresult: 0x%x", result);
    return result;
}

// The answer takes the same path to the listener as a PutMessage reply, but is dumped as plain
// data and without the type-name line.
HRESULT CUpnpConnection::GetDeviceInfo() {
    std::vector<uint8_t> answer;
    HRESULT result = Invoke(u"GetDeviceInfo", {ComVariant()}, &answer);
    if (FAILED(result)) {
        tracer_->Trace(SC_TRACE_ERROR, u"InvokeGetDeviceInfo failed, hresult: 0x%x", result);
        return result;
    }
    Deliver(answer, SC_DUMP_PLAIN, false);
    return result;
}
