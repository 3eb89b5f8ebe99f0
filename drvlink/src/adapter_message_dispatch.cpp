/*
 * Decodes one message read from an adapter and routes it by type to the listener, the trace or
 * both. DispatchAdapterMessage opens the envelope and leaves adapter events, control messages and
 * LLC/SNAP frames to helpers that check their own payload. All of it runs on the calling thread,
 * and the listener gets pointers into the caller's read buffer, so it must copy what it wants to
 * keep. Only a control message can give a result other than 0.
 */
#include "adapter_message_dispatch.h"

#include <string>

#include "driverif/channel_protocol.h"

namespace {

using driver::ByteView;

// Indexed by the driver's event number, so the order matters. The assertion below checks only the
// number of names, not their order.
constexpr const char16_t* kAdapterEventNames[] = {
    u"GavexAdptEvt_MediaConnect",
    u"GavexAdptEvt_MediaDisconnect",
    u"GavexAdptEvt_MediaSpecificIndication",
    u"GavexAdptEvt_ResetStart",
    u"GavexAdptEvt_ResetEnd",
    u"GavexAdptEvt_AdapterUnbound",
};
static_assert(std::size(kAdapterEventNames) == driver::kLastDriverAdapterEvent + 1);
// The client's event numbers are the driver's, passed on unchanged.
static_assert(GavexAdptEvt_MediaConnect == static_cast<int>(driver::GavexAdptEvt_MediaConnect));
static_assert(GavexAdptEvt_AdapterUnbound == static_cast<int>(driver::GavexAdptEvt_AdapterUnbound));
static_assert(GavexAdptEvt_SendPacketAck == static_cast<int>(driver::GavexAdptEvt_SendPacketAck));

unsigned Units(ByteView bytes) {
    return static_cast<unsigned>(bytes.size());
}

void TraceInvalid(CImdTracer& tracer) {
    tracer.Trace(1, u"Invalid Message format from IMD...\n");
}

void DispatchAdapterEvent(ByteView payload, CImdTracer& tracer, IImdAdapterLinkListener& listener) {
    const std::optional<driver::AdapterEventRecord> record = driver::DecodeAdapterEvent(payload);
    if (!record) {
        TraceInvalid(tracer);
        return;
    }
    // Keeps the index inside the name table: with six names the last valid event is 5, and 6 is
    // refused here before the lookup.
    if (record->event > driver::kLastDriverAdapterEvent) {
        tracer.Trace(1, u"Unknown Adapter event received from IMD %i\n",
                     static_cast<int>(record->event));
        return;
    }
    tracer.Trace(3, u"Adapter Event Received: %s\n", kAdapterEventNames[record->event]);
    listener.OnLinkAdapterEvent(static_cast<int>(record->event), record->data.data(),
                                Units(record->data));
}

uint32_t DispatchControl(ByteView payload, CImdTracer& tracer) {
    const std::optional<driver::ControlMessage> control = driver::DecodeControl(payload);
    if (!control) {
        TraceInvalid(tracer);
        return 0;
    }
    if (control->code == driver::kControlEventQueueOverflow) {
        tracer.Trace(1, u"Adapter event queue overflowed\n");
        return 0;
    }
    // Other control codes are ignored without a trace.
    if (control->code != driver::kControlReadBufferTooSmall) {
        return 0;
    }
    // The value becomes the size of the receive buffer, so the driver must not choose it freely.
    // Both bounds are allowed: 12 and 65536 pass, 11 and 65537 are refused and the buffer stays as
    // it is.
    if (control->value < kMinReceiveBufferBytes || control->value > kMaxReceiveBufferBytes) {
        tracer.Trace(1, u"Adapter Read buffer size asked by IMD refused: %u bytes\n",
                     control->value);
        return 0;
    }
    tracer.Trace(2, u"Adapter Read buffer too short, extending to %i bytes...\n",
                 static_cast<int>(control->value));
    return control->value;
}

void DispatchLlcSnap(ByteView payload, CImdTracer& tracer, IImdAdapterLinkListener& listener) {
    int dumpLevel = 4;
    switch (driver::ClassifyLlcSnap(payload)) {
    case driver::LlcSnapKind::Iapp:
        // The size is unsigned and would wrap on a shorter payload, so this relies on
        // ClassifyLlcSnap returning Iapp only for frames that hold both the Ethernet header and
        // the pattern.
        tracer.Trace(3, u"IAPP Packet Received, Iapp content cBytes: %d\n",
                     static_cast<int>(payload.size() - driver::kEthernetHeaderSize -
                                      driver::kIappPattern.size()));
        // IAPP listeners get the whole frame with its Ethernet header, while log data below is
        // passed on without it.
        listener.OnLinkIappPacket(payload.data(), Units(payload));
        break;
    case driver::LlcSnapKind::VendorLogData: {
        dumpLevel = 5;
        const ByteView data = payload.subspan(driver::kEthernetHeaderSize);
        tracer.Trace(5, u"Veltrix Log Data Packet Received cBytes: %d\n",
                     static_cast<int>(data.size()));
        listener.OnLinkVendorLogData(data.data(), Units(data));
        break;
    }
    case driver::LlcSnapKind::Unknown:
        tracer.Trace(1, u"Unknown IAPP packet type\n");
        break;
    }
    // Runs for unknown kinds too, so a frame no listener saw can still be found in the trace at
    // level 4.
    tracer.TraceDump(dumpLevel, u"Dump of IAPP Packet: %s\n", payload.data(), payload.size());
}

}  // namespace

uint32_t DispatchAdapterMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer,
                                IImdAdapterLinkListener& listener) {
    const std::optional<driver::AdapterMessage> decoded =
        driver::DecodeAdapterMessage(ByteView(message, bytes));
    if (!decoded) {
        TraceInvalid(tracer);
        return 0;
    }
    const ByteView payload = decoded->payload;
    switch (decoded->type) {
    case driver::ImdMsg_Eapol:
        tracer.Trace(3, u"Eapol Packet Received cBytes: %i\n", static_cast<int>(payload.size()));
        listener.OnLinkEapolPacket(payload.data(), Units(payload));
        return 0;
    case driver::ImdMsg_AdapterEvent:
        DispatchAdapterEvent(payload, tracer, listener);
        return 0;
    case driver::ImdMsg_Trace:
        // The driver's own lines pass whatever the link's trace level.
        tracer.Forward(u"IMD: %s\n", driver::DecodeTraceText(payload).c_str());
        return 0;
    case driver::ImdMsg_Control:
        return DispatchControl(payload, tracer);
    case driver::ImdMsg_Data:
        // Data frames are only traced; no listener call exists for them here.
        tracer.Trace(4, u"Data Packet Received cBytes: %d\n", static_cast<int>(payload.size()));
        return 0;
    case driver::ImdMsg_LlcSnap:
        DispatchLlcSnap(payload, tracer, listener);
        return 0;
    default:
        tracer.Trace(1, u"Unknown AdapterLink Message type from IMD: %i",
                     static_cast<int>(decoded->type));
        return 0;
    }
}
