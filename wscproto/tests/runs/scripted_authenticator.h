// A hand-framed authenticator with this library's own builders and validators behind it, for the
// other side of a run: its thread takes the run's frames from SendPacket and answers through
// ISupplicant::PacketReceived and ISupplicant::LinkEvent, as a client's receive thread would. What
// it answers is its derived class's: a registrar for an enrollee run, an access point for an
// access-point configuration run.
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

inline constexpr BYTE kApMac[6] = {0x02, 0xA0, 0x11, 0x22, 0x33, 0x01};
inline constexpr BYTE kStationMac[6] = {0x02, 0x5A, 0x44, 0x55, 0x66, 0x02};

using Frame = std::vector<BYTE>;

class ScriptedAuthenticator : public ISupplicantListener {
public:
    // The builders and validators trace here (null: not at all).
    void SetTracer(ITracer* tracer) { m_protocol.SetTracer(tracer); }
    // Starts answering the run's frames; Detach stops it. What the derived class records is read
    // after Detach.
    void Attach(ISupplicant* supplicant);
    void Detach();
    // Every frame the run sent, whole, in order.
    std::vector<Frame> Frames() const;

    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

protected:
    explicit ScriptedAuthenticator(RunRecorder& recorder);
    // The derived destructor detaches: the thread calls Respond.
    ~ScriptedAuthenticator() = default;

    // One message of the run, parsed by hand from its frame; runs on the authenticator's thread.
    virtual void Respond(CScMessage& message) = 0;

    void Deliver(const Frame& eapol);
    void SendRequest(BYTE opCode, ByteSpan body);
    void SendMessage(const CScMessagePtr& message);
    void SendIdentityRequest();
    void SendEapFailure();

    ISupplicant* m_supplicant = nullptr;
    // This side of the run; authenticator thread only.
    CScProtocol m_protocol;
    ScDeviceInfo m_device;
    ScKeyState m_own;
    ScKeyState m_peer;
    Frame m_lastRequest;

private:
    void Loop();

    RunRecorder& m_recorder;
    BYTE m_identifier = 0x30;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Frame> m_inbox;
    std::vector<Frame> m_frames;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace wsctest
