// A hand-framed authenticator with this library's own registrar builders and validators behind
// it, answering an enrollee's frames as its script says. Its thread takes the enrollee's frames
// from SendPacket and answers through ISupplicant::PacketReceived and ISupplicant::LinkEvent, as
// a client's receive thread would.
#pragma once

#include "run_recorder.h"
#include "sc_device_info.h"
#include "sc_key_state.h"
#include "sc_protocol.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace wsctest {

enum class Script {
    MainPath,
    RepeatedM2,              // M2 is sent again after the first M3; the M3 repeat is a duplicate
    NoPin,                   // the registrar answers M1 with M2D, the enrollee's ACK with EAP failure
    NackInsteadOfM4,         // the registrar refuses M3
    Silent,                  // EAPOL-Start is never answered
    LinkDownBeforeIdentity,  // the first EAPOL-Start is answered by link down and up
    LinkDownAfterIdentity,   // M1 is answered by link down
};

inline constexpr BYTE kApMac[6] = {0x02, 0xA0, 0x11, 0x22, 0x33, 0x01};
inline constexpr BYTE kStationMac[6] = {0x02, 0x5A, 0x44, 0x55, 0x66, 0x02};

using Frame = std::vector<BYTE>;

class ScriptedAuthenticator : public ISupplicantListener {
public:
    ScriptedAuthenticator(Script script, const std::string& registrarPin, RunRecorder& recorder);
    ~ScriptedAuthenticator();

    // The registrar's builders and validators trace here (null: not at all).
    void SetTracer(ITracer* tracer) { m_protocol.SetTracer(tracer); }
    // Starts answering the run's frames; Detach (or the destructor) stops it.
    void Attach(ISupplicant* supplicant);
    void Detach();
    // Every frame the enrollee sent, whole, in order.
    std::vector<Frame> Frames() const;
    // The Credential attribute that M8 carries.
    static std::vector<BYTE> Credential();

    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

private:
    void Loop();
    void Answer(const Frame& frame);
    void OnMessage(CScMessage& message);
    void Deliver(const Frame& eapol);
    void SendRequest(BYTE opCode, ByteSpan body);
    void SendMessage(const CScMessagePtr& message);
    void SendIdentityRequest();
    void SendEapFailure();

    Script m_script;
    RunRecorder& m_recorder;
    ISupplicant* m_supplicant = nullptr;
    // Registrar side of the run; peer thread only.
    CScProtocol m_protocol;
    ScDeviceInfo m_device;
    ScKeyState m_own;
    ScKeyState m_peer;
    BYTE m_identifier = 0x30;
    int m_eapolStarts = 0;
    int m_m3s = 0;
    Frame m_lastRequest;

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Frame> m_inbox;
    std::vector<Frame> m_frames;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace wsctest
