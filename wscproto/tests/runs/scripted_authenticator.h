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
    void SetTracer(ITracer* tracer) { protocol_.SetTracer(tracer); }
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

    ISupplicant* supplicant_ = nullptr;
    // This side of the run; authenticator thread only.
    CScProtocol protocol_;
    ScDeviceInfo device_;
    ScKeyState own_;
    ScKeyState peer_;
    Frame last_request_;

private:
    void Loop();

    RunRecorder& recorder_;
    BYTE identifier_ = 0x30;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Frame> inbox_;
    std::vector<Frame> frames_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace wsctest
