/*
 * Decodes one message and sorts it by the type in its header. Adapter arrivals and removals go to
 * the listeners with a decoded name, types 2 and 3 without one. An overflow notice, an unknown
 * type and a message that cannot be decoded end as level-1 trace lines and reach no listener.
 */
#include "pnp_message_dispatch.h"

#include <optional>
#include <string>

#include "driverif/channel_protocol.h"

namespace {

// The client's event numbers are the driver's message types, passed on unchanged.
static_assert(ImdPnpEvt_AdapterRemoved == static_cast<unsigned>(driver::ImdPnpEvt_AdapterRemoved));
static_assert(ImdPnpEvt_AdapterAdded == static_cast<unsigned>(driver::ImdPnpEvt_AdapterAdded));

void TraceInvalid(CImdTracer& tracer) {
    tracer.Trace(1, u"Invalid IMD PnP Event Received\n");
}

}  // namespace

void DispatchPnpMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer,
                        IImdMainListener& listeners) {
    const driver::ByteView read(message, bytes);
    const std::optional<driver::MessageHeader> header = driver::DecodeMessageHeader(read);
    if (!header) {
        TraceInvalid(tracer);
        return;
    }
    switch (header->type) {
    case driver::ImdPnpEvt_AdapterRemoved:
    case driver::ImdPnpEvt_AdapterAdded: {
        // The name's range is the driver's word: it must lie within the bytes read.
        const std::optional<std::u16string> name = driver::DecodePnpAdapterName(read);
        if (!name) {
            TraceInvalid(tracer);
            return;
        }
        // The string belongs to this call, so a listener that needs the name later must copy it.
        listeners.OnImdMainEvent(header->type, name->c_str());
        return;
    }
    case 2:
    case 3:
        // These types carry no name here, so listeners must accept null.
        listeners.OnImdMainEvent(header->type, nullptr);
        return;
    case driver::ImdPnpEvt_QueueOverflow:
        tracer.Trace(1, u"The IMD PnP Event queue overflowed\n");
        return;
    default:
        tracer.Trace(1, u"Unknown IMD PnP Event received from IMD, Discarded: %i\n",
                     static_cast<int>(header->type));
        return;
    }
}
