/*
 * Decodes one plug-and-play message and turns it into a listener event or a trace line.
 */
#include "pnp_message_dispatch.h"

#include <string>

#include "driver/channel_codec.h"

void DispatchPnpMessage(const uint8_t* message, size_t bytes, CImdTracer& tracer, IImdMainListener& listeners)
{
    PnpMessage decoded;
    if (!DecodePnpMessage(message, bytes, &decoded)) {
        tracer.Trace(1, u"Invalid IMD PnP Event Received\n");
        return;
    }
    switch (decoded.type) {
    case ImdPnpEvt_AdapterRemoved:
    case ImdPnpEvt_AdapterAdded: {
        // The listener gets a pointer into this local string, so the name is valid only during the
        // call.
        const std::u16string name = DecodeUtf16Text(decoded.data, decoded.length);
        listeners.OnImdMainEvent(decoded.type, name.c_str());
        return;
    }
    case 2:
    case 3:
        // These events carry no adapter name, so listeners must accept null.
        listeners.OnImdMainEvent(decoded.type, nullptr);
        return;
    case 4:
        tracer.Trace(1, u"The IMD PnP Event queue overflowed\n");
        return;
    default:
        tracer.Trace(1, u"Unknown IMD PnP Event received from IMD, Discarded: %i\n", static_cast<int>(decoded.type));
        return;
    }
}
