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

    bool Ready() const { return socket_ >= 0; }
    // Starts handing received frames to the run; Detach (or the destructor) stops it.
    void Attach(ISupplicant* supplicant);
    void Detach();
    unsigned FramesSent() const { return frames_sent_.load(); }

    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

private:
    void ReceiveLoop(ISupplicant* supplicant);

    RunRecorder& recorder_;
    int socket_ = -1;
    int stop_event_ = -1;
    std::atomic<unsigned> frames_sent_{0};
    std::thread receiver_;
};

}  // namespace wsctest
