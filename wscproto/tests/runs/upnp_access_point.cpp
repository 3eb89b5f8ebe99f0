/*
 * Stands in for an access point's WFAWLANConfig UPnP service and supplies an enrollee whose
 * messages can be relayed through it. Actions called on the service go through Record into calls_,
 * where the waiting methods find them; events go the other way, from Relay to the service's
 * subscribers. mutex_ and changed_ cover the list of calls only, so forwarding and the answers are
 * to be set up before the actions that need them arrive. ProtocolEnrollee keeps the key state of
 * one exchange, which M1 starts and Answer carries on message by message.
 */
#include "upnp_access_point.h"

#include "upnp/variant_arguments.h"

#include <cstring>

namespace wsctest {

// The parts follow each other without lengths or terminators: with a 17-character MAC and a
// 100-byte body the result has 118 bytes and the body starts at offset 18.
std::vector<uint8_t> WlanEventBytes(BYTE eventType, const std::string& mac, ByteSpan body) {
    std::vector<uint8_t> bytes(1 + mac.size() + body.size());
    bytes[0] = eventType;
    std::copy(mac.begin(), mac.end(), bytes.begin() + 1);
    std::copy(body.begin(), body.end(),
              bytes.begin() + 1 + static_cast<std::ptrdiff_t>(mac.size()));
    return bytes;
}

// The 0 is only a placeholder: the type is found from the body itself.
DWORD UpnpCall::Type() const {
    return CScMessage::Create(0, ByteSpan(body.data(), body.size()))->Type();
}

UpnpAccessPoint::UpnpAccessPoint() {
    service_ =
        upnptest::FakeService::Create(u"urn:wifialliance-org:serviceId:WFAWLANConfig1",
                                      u"urn:schemas-wifialliance-org:service:WFAWLANConfig:1");
    upnp::DeviceRecord record;
    record.udn = u"uuid:00000000-1111-2222-3333-444455556666";
    record.type = u"urn:schemas-wifialliance-org:device:WFADevice:1";
    device_ = upnp::Device::Create(
        record, std::vector<ComPtr<IUPnPService>>{ComPtr<IUPnPService>(service_.Get())});
    // These two actions are just recorded and succeed without output. The ones that must return a
    // message get their handlers from AnswerDeviceInfo and AnswerPutMessage.
    for (const char16_t* action : {u"PutWLANResponse", u"SetSelectedRegistrar"}) {
        std::u16string name = action;
        service_->SetAction(
            name, [this, name](const std::vector<ComVariant>& in, std::vector<ComVariant>*) {
                return Record(name, in);
            });
    }
}

UpnpAccessPoint::~UpnpAccessPoint() = default;

// Arguments are read by position: message, event type, MAC text. One that is absent or of another
// variant type leaves its field at the default, so an action with a single argument yields just
// the action and the body.
HRESULT UpnpAccessPoint::Record(const std::u16string& action, const std::vector<ComVariant>& in) {
    UpnpCall call;
    call.action = action;
    if (!in.empty())
        upnp::ReadByteArray(in[0].Get(), &call.body);
    if (in.size() > 1 && in[1].Get().vt == VT_UI1)
        call.eventType = in[1].Get().bVal;
    if (in.size() > 2 && in[2].Get().vt == VT_BSTR) {
        for (UINT i = 0; i < SysStringLen(in[2].Get().bstrVal); ++i)
            call.mac += static_cast<char>(in[2].Get().bstrVal[i]);
    }
    // Runs before the lock is taken, so the callback may call Calls or cause further actions
    // without deadlock; actions it causes on this thread are recorded ahead of this one. It also
    // has to precede the move of call below.
    if (forward_ && action == u"PutWLANResponse")
        forward_(call);
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(std::move(call));
    changed_.notify_all();
    return S_OK;
}

void UpnpAccessPoint::OnWlanResponse(std::function<void(const UpnpCall&)> forward) {
    forward_ = std::move(forward);
}

void UpnpAccessPoint::AnswerDeviceInfo(std::vector<uint8_t> m1) {
    service_->SetAction(u"GetDeviceInfo", [this, m1](const std::vector<ComVariant>& in,
                                                     std::vector<ComVariant>* out) {
        Record(u"GetDeviceInfo", in);
        out->push_back(upnp::MakeByteArray(m1));
        return S_OK;
    });
}

void UpnpAccessPoint::AnswerPutMessage(Answer answer) {
    service_->SetAction(u"PutMessage", [this, answer](const std::vector<ComVariant>& in,
                                                      std::vector<ComVariant>* out) {
        // Recorded before the checks, so calls that end in an error are counted too.
        Record(u"PutMessage", in);
        std::vector<uint8_t> body;
        if (in.empty() || !upnp::ReadByteArray(in[0].Get(), &body))
            return UPNP_E_INVALID_ARGUMENTS;
        std::vector<uint8_t> next = answer(body);
        // An empty answer is how the test's function makes the action fail.
        if (next.empty())
            return UPNP_E_ACTION_REQUEST_FAILED;
        out->push_back(upnp::MakeByteArray(next));
        return S_OK;
    });
}

void UpnpAccessPoint::RelayRaw(const std::vector<uint8_t>& bytes) {
    service_->FireEvent(u"WLANEvent", upnp::MakeByteArray(bytes));
}

void UpnpAccessPoint::Relay(const std::string& mac, const CScMessage& message, BYTE eventType) {
    RelayRaw(WlanEventBytes(eventType, mac, message.Body()));
}

std::vector<UpnpCall> UpnpAccessPoint::Calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

bool UpnpAccessPoint::WaitForCalls(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts from construction, not from this call: with 3 calls recorded, a count of 3 returns at
    // once, and waiting for two more takes 5. False means the limit passed.
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
}

// Returns the index of the first such call at or after from, or -1 when the limit passes. Passing
// the last result plus one finds the next: with matches at 0 and 2, from 1 gives 2.
long UpnpAccessPoint::WaitForAction(const std::u16string& action, size_t from,
                                    std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    long found = -1;
    changed_.wait_for(lock, limit, [&] {
        for (size_t i = from; i < calls_.size() && found < 0; ++i) {
            if (calls_[i].action == action)
                found = static_cast<long>(i);
        }
        return found >= 0;
    });
    return found;
}

UpnpCall UpnpAccessPoint::Call(size_t index) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // An index past the end gives an empty call. So does a -1 from WaitForAction, which becomes a
    // huge size_t.
    return index < calls_.size() ? calls_[index] : UpnpCall{};
}

ProtocolEnrollee::ProtocolEnrollee(const BYTE* mac, const char* pin) {
    // Both states are initialised first, because the destructor releases them even if M1 is never
    // called.
    InitKeyState(own);
    InitKeyState(peer);
    std::memcpy(device.MacAddress, mac, SC_MAC_LEN);
    for (BYTE i = 0; i < SC_UUID_LEN; ++i)
        device.Uuid[i] = static_cast<BYTE>(0xA0 + i);
    device.DeviceName = "RelayedEnrollee";
    device.ConfigMethods = 0x0084;
    device.AuthenticationTypeFlags = 0x0023;
    device.EncryptionTypeFlags = 0x000F;
    device.ConnectionTypeFlags = 1;
    device.RFBand = 1;
    device.DevicePassword.assign(pin, pin + std::strlen(pin));
}

ProtocolEnrollee::~ProtocolEnrollee() {
    ReleaseKeyState(own);
    ReleaseKeyState(peer);
}

// Has to come before Answer, which relies on the key exchange started here. The result is null if
// that start fails.
CScMessagePtr ProtocolEnrollee::M1() {
    CScMessagePtr m1;
    if (StartKeyExchange(own, peer))
        protocol.CreateMessageM1(device, own, peer, m1);
    return m1;
}

// A rejected M4 or M6, the messages in which the registrar proves it knows the password, is
// refused with a NACK. A rejected M2 or M8, or any other type, returns null.
CScMessagePtr ProtocolEnrollee::Answer(const std::vector<uint8_t>& body) {
    CScMessagePtr message = CScMessage::Create(0, ByteSpan(body.data(), body.size()));
    CScMessagePtr answer;
    auto refuse = [&] {
        protocol.CreateMessageNack(SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH, true, own, peer, answer);
    };
    switch (message->Type()) {
    case ScMsg_M2:
        if (protocol.ValidateMessageM2(device, own, peer, *message) == S_OK)
            protocol.CreateMessageM3(device, own, peer, answer);
        break;
    case ScMsg_M4:
        if (protocol.ValidateMessageM4(device, own, peer, *message) == S_OK)
            protocol.CreateMessageM5(device, own, peer, answer);
        else
            refuse();
        break;
    case ScMsg_M6:
        if (protocol.ValidateMessageM6(device, own, peer, *message) == S_OK)
            protocol.CreateMessageM7(device, own, peer, answer);
        else
            refuse();
        break;
    case ScMsg_M8:
        if (protocol.ValidateMessageM8(device, own, peer, *message) == S_OK)
            protocol.CreateMessageDone(true, own, peer, answer);
        break;
    default:
        break;
    }
    return answer;
}

}  // namespace wsctest
