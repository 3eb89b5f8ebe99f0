// Where the EAP connection hands its finished Ethernet frames: CScNetIo, which passes them to the
// client's ISupplicantListener::SendPacket.
#pragma once

#include "win32/types.h"

class IEapPacketSender {
public:
    virtual bool SendPacket(const BYTE* frame, UINT length, UINT packetId) = 0;

protected:
    ~IEapPacketSender() = default;
};
