// The plug-and-play dispatcher: one row per message type and per malformed name range.
#include "pnp_message_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_testing/hex.h"
#include "recording_tracer.h"

namespace {

using krltest::Hex;

// Both lists are compared whole, so an empty one asserts that nothing of that kind arrived.
struct PnpRow {
    const char* name;
    const char* message;  // hex: type, data length, data offset (little-endian), data
    std::vector<ListenerCall> calls;
    std::vector<std::u16string> lines;
};

const std::u16string kInvalid = u"ERROR: Invalid IMD PnP Event Received\n";

ListenerCall Pnp(int event, std::u16string name) {
    return {"pnp", event, {}, std::move(name)};
}

// The closing true marks a null name, as RecordingMainListener records it, and keeps it apart from
// an empty one.
ListenerCall PnpWithoutName(int event) {
    return {"pnp", event, {}, u"", true};
}

TEST(PnpMessageDispatch, TypesAndNameRanges) {
    // The header takes 12 bytes, so eleven are refused. The four name bytes after it make 16:
    // offset 12 plus length 6 ends at 18, past them, and offset 21 is refused even with length 0.
    // In the wrapping row 0xffffffff + 13 is 12 in 32 bits, which would pass a check made after
    // the addition. An odd length of 5 drops the last byte and still gives "ab".
    const PnpRow rows[] = {
        {"eleven bytes", "01000000 00000000 0c0000", {}, {kInvalid}},
        {"adapter added", "01000000 04000000 0c000000 6100 6200", {Pnp(1, u"ab")}, {}},
        {"adapter removed", "00000000 04000000 0c000000 6100 6200", {Pnp(0, u"ab")}, {}},
        {"name of an odd length", "01000000 05000000 0c000000 6100 6200 63", {Pnp(1, u"ab")}, {}},
        {"name past the bytes read", "01000000 06000000 0c000000 6100 6200", {}, {kInvalid}},
        {"name range wraps", "00000000 ffffffff 0d000000 6100 6200", {}, {kInvalid}},
        {"name offset past the bytes read", "01000000 00000000 15000000 6100 6200", {}, {kInvalid}},
        {"driver event 2", "02000000 00000000 0c000000", {PnpWithoutName(2)}, {}},
        {"driver event 3 with a range it does not use",
         "03000000 ffffffff ffffffff",
         {PnpWithoutName(3)},
         {}},
        {"queue overflow",
         "04000000 00000000 0c000000",
         {},
         {u"ERROR: The IMD PnP Event queue overflowed\n"}},
        {"unknown type",
         "05000000 00000000 0c000000",
         {},
         {u"ERROR: Unknown IMD PnP Event received from IMD, Discarded: 5\n"}},
    };
    for (const PnpRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> message = Hex(row.message);
        // A new tracer and listener for each row keep one row's records out of the next.
        RecordingTracer tracer(5);
        RecordingMainListener listener;
        DispatchPnpMessage(message.data(), message.size(), tracer, listener);
        EXPECT_EQ(listener.calls, row.calls);
        EXPECT_EQ(tracer.lines, row.lines);
    }
}

}  // namespace
