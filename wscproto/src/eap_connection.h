// The EAP transport: each message goes out in an Ethernet frame with EAPOL and EAP-WSC headers
// through the client's SendPacket, and received EAPOL frames become messages for the state machine.
#pragma once

#include "connection.h"
#include "eap_packet_sender.h"

class CEapConnection : public CConnection {
public:
    CEapConnection(ITracer* tracer, IConnectionListener* listener, IEapPacketSender* sender);
    ~CEapConnection() override;

    void SetOwnMac(const BYTE* mac) { std::memcpy(own_mac_, mac, SC_MAC_LEN); }
    int Connect() override { return 0; }
    int Send(CScMessage& message, BYTE eapIdentifier, const BYTE* destination) override;
    // A whole Ethernet frame from the client, on the client's receive thread.
    void PacketReceived(const BYTE* frame, UINT length);

private:
    // Only EAPOL frames to this station (or the PAE group) and, once the access point's address
    // is known, only from it.
    bool IsFrameForThisRun(const BYTE* frame) const;

    BYTE own_mac_[SC_MAC_LEN] = {};
    IEapPacketSender* sender_;
};
