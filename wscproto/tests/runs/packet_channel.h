// The frames of a run carried over an AF_PACKET socket on the station end of a veth pair: the
// client's ISupplicantListener for a peer test. Received EAPOL frames go to the run's
// ISupplicant::PacketReceived on the channel's own receive thread.
#pragma once

#include "run_recorder.h"

#include <atomic>
#include <string>
#include <thread>

namespace wsctest {

class PacketChannel : public ISupplicantListener {
public:
    PacketChannel(const std::string& networkNamespace, const std::string& interfaceName,
                  RunRecorder& recorder);
    ~PacketChannel();
    PacketChannel(const PacketChannel&) = delete;
    PacketChannel& operator=(const PacketChannel&) = delete;

    bool Ready() const { return m_socket >= 0; }
    // Starts handing received frames to the run; Detach (or the destructor) stops it.
    void Attach(ISupplicant* supplicant);
    void Detach();
    unsigned FramesSent() const { return m_framesSent.load(); }

    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

private:
    void ReceiveLoop(ISupplicant* supplicant);

    RunRecorder& m_recorder;
    int m_socket = -1;
    int m_stopEvent = -1;
    std::atomic<unsigned> m_framesSent{0};
    std::thread m_receiver;
};

}  // namespace wsctest
