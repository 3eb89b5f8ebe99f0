// The access point's WSC UPnP service on the scripted fake control point, for UPnP runs: every
// action is recorded with its inputs and answered as the test says, and enrollees' messages are
// relayed to the run as WLANEvents. Also a protocol-level enrollee (this library's builders and
// validators) for the other end of those messages.
#pragma once

#include "sc_device_info.h"
#include "sc_key_state.h"
#include "sc_message.h"
#include "sc_protocol.h"

#include "upnp/upnp_device.h"
#include "upnp/variant_arguments.h"
#include "upnp_testing/fake_service.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace wsctest {

// A WLANEvent value: the event type, the MAC text as given, the body.
std::vector<uint8_t> WlanEventBytes(BYTE eventType, const std::string& mac, ByteSpan body);

struct UpnpCall {
    std::u16string action;
    std::vector<uint8_t> body;  // input 1 when it is a byte array
    int eventType = -1;         // PutWLANResponse: input 2
    std::string mac;            // PutWLANResponse: input 3
    DWORD Type() const;         // the body's message type
};

class UpnpAccessPoint {
public:
    // The answer of PutMessage to a body; empty answers UPNP_E_ACTION_REQUEST_FAILED.
    using Answer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& body)>;

    UpnpAccessPoint();
    ~UpnpAccessPoint();

    IUPnPDevice* Device() { return device_.Get(); }
    upnptest::FakeService& Service() { return *service_.Get(); }
    // GetDeviceInfo answers `m1`; PutMessage answers with `answer`.
    void AnswerDeviceInfo(std::vector<uint8_t> m1);
    void AnswerPutMessage(Answer answer);
    // Called with each PutWLANResponse, on the run's thread, after it was recorded.
    void OnWlanResponse(std::function<void(const UpnpCall&)> forward);
    // A WLANEvent of `bytes` as given, or of an enrollee's message from `mac`.
    void RelayRaw(const std::vector<uint8_t>& bytes);
    void Relay(const std::string& mac, const CScMessage& message, BYTE eventType = 2);

    std::vector<UpnpCall> Calls() const;
    // Waits until `count` actions were invoked; the last of them.
    bool WaitForCalls(size_t count, std::chrono::milliseconds limit);
    UpnpCall Call(size_t index) const;
    // Waits for a call of the action at or after `from`; its index, or -1 when none came.
    long WaitForAction(const std::u16string& action, size_t from, std::chrono::milliseconds limit);

private:
    HRESULT Record(const std::u16string& action, const std::vector<ComVariant>& in);

    ComPtr<upnptest::FakeService> service_;
    ComPtr<upnp::Device> device_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<UpnpCall> calls_;
    std::function<void(const UpnpCall&)> forward_;  // set before the run starts
};

// An enrollee made of this library's builders and validators, driven by the test.
class ProtocolEnrollee {
public:
    ProtocolEnrollee(const BYTE* mac, const char* pin);
    ~ProtocolEnrollee();
    // Starts an exchange and builds M1.
    CScMessagePtr M1();
    // The answer to a registrar's message (M3, M5, M7, WSC_DONE; WSC_NACK with Configuration
    // Error 18 when the registrar's proof of the PIN fails); null for anything else.
    CScMessagePtr Answer(const std::vector<uint8_t>& body);

    CScProtocol protocol;
    ScDeviceInfo device;
    ScKeyState own;
    ScKeyState peer;
};

}  // namespace wsctest
