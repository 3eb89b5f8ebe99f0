// Received Ethernet frames into the EAP transport: address and EtherType filter, classification
// and parsing, as the adapter link's receive thread hands them in.
#include "eap_connection.h"
#include "sc_message.h"

#include <cstddef>
#include <cstdint>

namespace {

class NullTracer : public ITracer {
public:
    int GetLevel() override { return 5; }
    void Trace(int, const WCHAR*, ...) override {}
};

class Sink : public IConnectionListener, public IEapPacketSender {
public:
    void OnMessage(CScMessage* message) override { types ^= message->Type(); }
    void OnLinkEvent(int) override {}
    bool SendPacket(const BYTE*, UINT, UINT) override { return true; }
    DWORD types = 0;
};

constexpr BYTE kOwn[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0E};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullTracer tracer;
    Sink sink;
    CEapConnection connection(&tracer, &sink, &sink);
    connection.SetOwnMac(kOwn);
    // The first input byte chooses whether the peer is known (taken from the frame's source).
    if (size > 12 && (data[0] & 1) != 0)
        connection.SetPeerMac(data + 6);
    connection.PacketReceived(data, static_cast<UINT>(size));
    return 0;
}
