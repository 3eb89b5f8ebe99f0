/*
 * Decodes one message from the driver and routes it by type to the listener, the tracer or both.
 * The helpers decode the nested records again, and a record that fails to decode is traced and
 * dropped before the listener sees it. Only a control message can yield a result other than 0: the
 * receive buffer size the driver asks for, which is passed up to the caller. The code keeps no
 * state between messages.
 */
#include "adapter_message_dispatch.h"

#include <cstring>
#include <string>

#include "packet_dump.h"
#include "trace_text.h"
#include "driver/channel_codec.h"

namespace {

constexpr size_t kEthernetHeaderBytes = 14;
constexpr uint8_t kIappPattern[] = {0xAA, 0xAA, 0x03, 0x00, 0x40, 0x96, 0x00, 0x00};
// The patterns differ in their fifth byte, so no packet matches both and the order of the tests in
// DispatchLlcSnap does not affect the result.
constexpr uint8_t kVendorLogPattern[] = {0xAA, 0xAA, 0x03, 0x00, 0x03, 0x7F};

// Indexed by the event number, so the order is fixed by the driver's numbering. The size also sets
// the limit of known events: 0 to 5 are delivered, 6 is refused.
constexpr const char16_t* kAdapterEventNames[] = {
    u"GavexAdptEvt_MediaConnect",   u"GavexAdptEvt_MediaDisconnect",
    u"GavexAdptEvt_MediaSpecificIndication", u"GavexAdptEvt_ResetStart",
    u"GavexAdptEvt_ResetEnd",       u"GavexAdptEvt_AdapterUnbound",
};

void TraceInvalid(CImdTracer& tracer)
{
    tracer.Trace(1, u"Invalid Message format from IMD...\n");
}

template <size_t N>
bool MatchesAfterEthernetHeader(const uint8_t* payload, size_t length, const uint8_t (&pattern)[N])
{
    // The length is tested first so that memcmp never reads past the payload; the eight-byte
    // pattern needs at least 14 + 8 = 22 bytes.
    return length >= kEthernetHeaderBytes + N &&
           std::memcmp(payload + kEthernetHeaderBytes, pattern, N) == 0;
}

}  // namespace

namespace {

void DispatchAdapterEvent(const uint8_t* payload, size_t length, CImdTracer& tracer,
                          IImdAdapterLinkListener& listener)
{
    AdapterEventRecord record;
    if (!DecodeAdapterEventRecord(payload, length, &record)) {
        TraceInvalid(tracer);
        return;
    }
    // Guards the table lookup below; an unknown event is traced but does not reach the listener.
    if (record.event >= std::size(kAdapterEventNames)) {
        tracer.Trace(1, u"Unknown Adapter event received from IMD %i\n", static_cast<int>(record.event));
        return;
    }
    tracer.Trace(3, u"Adapter Event Received: %s\n", kAdapterEventNames[record.event]);
    listener.OnLinkAdapterEvent(static_cast<int>(record.event), record.data, record.dataLength);
}

void DispatchDriverTrace(const uint8_t* payload, size_t length, CImdTracer& tracer)
{
    const std::u16string text = DecodeUtf16Text(payload, length);
    // The driver's text is passed as an argument and not as the format, so a percent sign in it is
    // not taken for a conversion.
    tracer.Forward(u"IMD: %s\n", text.c_str());
}

// Returns the new receive buffer size in bytes, or 0 when the buffer is to stay as it is, which
// includes malformed messages, refused sizes and codes not handled here.
uint32_t DispatchControl(const uint8_t* payload, size_t length, CImdTracer& tracer)
{
    ControlMessage control;
    if (!DecodeControlMessage(payload, length, &control)) {
        TraceInvalid(tracer);
        return 0;
    }
    if (control.code == kControlEventQueueOverflow) {
        tracer.Trace(1, u"Adapter event queue overflowed\n");
    } else if (control.code == kControlReceiveBufferTooSmall) {
        // Both limits are themselves allowed. The size comes from the message, so it is checked
        // before the caller gets it.
        if (control.value < kMinReceiveBufferBytes || control.value > kMaxReceiveBufferBytes) {
            tracer.Trace(1, u"Adapter Read buffer size asked by IMD refused: %i bytes\n",
                         static_cast<int>(control.value));
            return 0;
        }
        tracer.Trace(2, u"Adapter Read buffer too short, extending to %i bytes...\n", static_cast<int>(control.value));
        return control.value;
    }
    return 0;
}

void DispatchLlcSnap(const uint8_t* payload, size_t length, CImdTracer& tracer, IImdAdapterLinkListener& listener)
{
    // IAPP and unknown packets are dumped at level 4; vendor log data moves to level 5.
    int dumpLevel = 4;
    const auto units = static_cast<unsigned>(length);
    if (MatchesAfterEthernetHeader(payload, length, kIappPattern)) {
        // The subtraction cannot wrap, because the match has shown that the length is at least 22.
        tracer.Trace(3, u"IAPP Packet Received, Iapp content cBytes: %d\n",
                     static_cast<int>(length - kEthernetHeaderBytes - sizeof kIappPattern));
        listener.OnLinkIappPacket(payload, units);
    } else if (MatchesAfterEthernetHeader(payload, length, kVendorLogPattern)) {
        dumpLevel = 5;
        tracer.Trace(5, u"Veltrix Log Data Packet Received cBytes: %d\n",
                     static_cast<int>(length - kEthernetHeaderBytes));
        // This listener call gets the data without the Ethernet header, unlike the IAPP call,
        // which gets the whole packet: of 100 bytes, 86 arrive here and 100 there.
        listener.OnLinkVendorLogData(payload + kEthernetHeaderBytes, units - kEthernetHeaderBytes);
    } else {
        tracer.Trace(1, u"Unknown IAPP packet type\n");
    }
    // The dump text is built for each packet before Trace is called, whatever the level; the
    // temporary string lives until the call returns.
    tracer.Trace(dumpLevel, u"Dump of IAPP Packet: %s\n", DumpPacketBytes(payload, length).c_str());
}

}  // namespace

uint32_t DispatchAdapterMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer,
                                IImdAdapterLinkListener& listener)
{
    AdapterMessage decoded;
    if (!DecodeAdapterMessage(message, bytes, &decoded)) {
        TraceInvalid(tracer);
        return 0;
    }
    const uint8_t* payload = decoded.payload;
    const size_t length = decoded.length;
    switch (decoded.type) {
    case ImdMsg_Eapol:
        tracer.Trace(3, u"Eapol Packet Received cBytes: %i\n", static_cast<int>(length));
        listener.OnLinkEapolPacket(payload, static_cast<unsigned>(length));
        return 0;
    case ImdMsg_AdapterEvent:
        DispatchAdapterEvent(payload, length, tracer, listener);
        return 0;
    case ImdMsg_Trace:
        DispatchDriverTrace(payload, length, tracer);
        return 0;
    case ImdMsg_Control:
        return DispatchControl(payload, length, tracer);
    case ImdMsg_Data:
        // Data packets are only traced; the listener is not told of them.
        tracer.Trace(4, u"Data Packet Received cBytes: %d\n", static_cast<int>(length));
        return 0;
    case ImdMsg_LlcSnap:
        DispatchLlcSnap(payload, length, tracer, listener);
        return 0;
    default:
        tracer.Trace(1, u"Unknown AdapterLink Message type from IMD: %i", static_cast<int>(decoded.type));
        return 0;
    }
}
