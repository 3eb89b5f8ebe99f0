// The adapter-message dispatcher: one row per message kind and per malformed length or offset.
#include "adapter_message_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_testing/hex.h"
#include "packet_dump.h"
#include "recording_tracer.h"

namespace {

using krltest::Hex;

// One message and all it must cause: the listener calls, the trace lines and the returned buffer
// size.
struct DispatchRow {
    const char* name;
    const char* message;  // hex: header (type, length, offset; little-endian) and payload
    std::vector<ListenerCall> calls;
    std::vector<std::u16string> lines;  // at trace level 5
    // Stays 0 when the message asks for no new size and also when the size it asks for is refused.
    uint32_t requestedBufferBytes = 0;
};

const std::u16string kInvalid = u"ERROR: Invalid Message format from IMD...\n";

// The frames of the LLC/SNAP rows: a 14-byte Ethernet header, then the LLC/SNAP bytes.
#define ETH "ffffffffffff 020000000001 0010 "
// 14 bytes of Ethernet header, 8 of pattern and 2 of content, so the trace line counts 2 content
// bytes.
const std::vector<uint8_t> kIappFrame = Hex(ETH "aaaa0300 40960000 1234");
const std::vector<uint8_t> kVendorFrame = Hex(ETH "aaaa0300 037f 5678");
// Starts with the same four LLC/SNAP bytes as the frames above and differs only after them.
const std::vector<uint8_t> kOtherFrame = Hex(ETH "aaaa0300 0000");
const std::vector<uint8_t> kShortFrame = Hex(ETH "aaaa03");
// 21 bytes, one short of the full 22-byte IAPP prefix, so a match must check the length before it
// compares.
const std::vector<uint8_t> kCutIappFrame = Hex(ETH "aaaa0300 409600");

// The same wording is expected for vendor and unknown frames as well, not only for IAPP ones.
std::u16string Dump(const std::vector<uint8_t>& frame) {
    return u"Dump of IAPP Packet: " + DumpPacketBytes(frame.data(), frame.size()) + u"\n";
}

// In "event with data" the header gives type 1, length 14 and offset 12; the record then gives
// event 2, data length 2 and data offset 12, counted from the record's own start, which leads to
// aabb. The wrap rows aim at 32-bit sums: 0x0d + 0xffffffff comes to 12, inside the 16 bytes read,
// and 0x0e + 0xffffffff comes to 13, inside the 14-byte record, so a check that adds offset and
// length in 32 bits would accept both.
const DispatchRow kRows[] = {
    {"eleven bytes", "00000000 00000000 0c0000", {}, {kInvalid}},
    {"eapol frame",
     "00000000 04000000 0c000000 01020304",
     {{"eapol", -1, Hex("01020304")}},
     {u"Eapol Packet Received cBytes: 4\n"}},
    {"payload at a later offset",
     "00000000 02000000 0e000000 eeee 0102",
     {{"eapol", -1, Hex("0102")}},
     {u"Eapol Packet Received cBytes: 2\n"}},
    {"payload past the bytes read", "00000000 05000000 0c000000 01020304", {}, {kInvalid}},
    {"offset plus length wraps", "00000000 ffffffff 0d000000 01020304", {}, {kInvalid}},
    {"offset past the bytes read", "00000000 00000000 11000000 01020304", {}, {kInvalid}},
    {"media disconnect without data",
     "01000000 0c000000 0c000000 01000000 00000000 0c000000",
     {{"event", 1, {}}},
     {u"Adapter Event Received: GavexAdptEvt_MediaDisconnect\n"}},
    {"event with data",
     "01000000 0e000000 0c000000 02000000 02000000 0c000000 aabb",
     {{"event", 2, Hex("aabb")}},
     {u"Adapter Event Received: GavexAdptEvt_MediaSpecificIndication\n"}},
    {"unknown event 7",
     "01000000 0c000000 0c000000 07000000 00000000 0c000000",
     {},
     {u"ERROR: Unknown Adapter event received from IMD 7\n"}},
    {"event data past the payload",
     "01000000 0e000000 0c000000 00000000 03000000 0c000000 aabb",
     {},
     {kInvalid}},
    {"event data range wraps",
     "01000000 0e000000 0c000000 00000000 ffffffff 0e000000 aabb",
     {},
     {kInvalid}},
    {"event record shorter than its header",
     "01000000 08000000 0c000000 00000000 00000000",
     {},
     {kInvalid}},
    {"driver trace, terminated", "02000000 06000000 0c000000 6800 6900 0000", {}, {u"IMD: hi\n"}},
    {"driver trace without terminator", "02000000 04000000 0c000000 6800 6900", {}, {u"IMD: hi\n"}},
    {"driver trace ends at its terminator",
     "02000000 08000000 0c000000 6800 0000 6900 0000",
     {},
     {u"IMD: h\n"}},
    {"driver trace of an odd length", "02000000 03000000 0c000000 6800 69", {}, {u"IMD: h\n"}},
    {"control: event queue overflow",
     "03000000 08000000 0c000000 00000000 00000000",
     {},
     {u"ERROR: Adapter event queue overflowed\n"}},
    {"control: buffer of 4096",
     "03000000 08000000 0c000000 01000000 00100000",
     {},
     {u"Adapter Read buffer too short, extending to 4096 bytes...\n"},
     4096},
    {"control: buffer of one header",
     "03000000 08000000 0c000000 01000000 0c000000",
     {},
     {u"Adapter Read buffer too short, extending to 12 bytes...\n"},
     12},
    {"control: buffer of 64 KiB",
     "03000000 08000000 0c000000 01000000 00000100",
     {},
     {u"Adapter Read buffer too short, extending to 65536 bytes...\n"},
     65536},
    {"control: buffer below a header",
     "03000000 08000000 0c000000 01000000 0b000000",
     {},
     {u"ERROR: Adapter Read buffer size asked by IMD refused: 11 bytes\n"}},
    {"control: buffer above 64 KiB",
     "03000000 08000000 0c000000 01000000 01000100",
     {},
     {u"ERROR: Adapter Read buffer size asked by IMD refused: 65537 bytes\n"}},
    {"control: buffer of 4 GiB",
     "03000000 08000000 0c000000 01000000 ffffffff",
     {},
     {u"ERROR: Adapter Read buffer size asked by IMD refused: 4294967295 bytes\n"}},
    {"control shorter than code and value", "03000000 04000000 0c000000 01000000", {}, {kInvalid}},
    {"control with another code", "03000000 08000000 0c000000 09000000 00000000", {}, {}},
    {"data frame", "04000000 03000000 0c000000 010203", {}, {u"Data Packet Received cBytes: 3\n"}},
    {"unknown message type",
     "09000000 00000000 0c000000",
     {},
     {u"ERROR: Unknown AdapterLink Message type from IMD: 9"}},
};

class AdapterMessageDispatchTest : public ::testing::TestWithParam<DispatchRow> {};

// Compares the full lists, so an extra call or trace line fails a row just as a lost one does.
TEST_P(AdapterMessageDispatchTest, ReachesListenerAndTrace) {
    const DispatchRow& row = GetParam();
    const std::vector<uint8_t> message = Hex(row.message);
    // Level 5 keeps the dispatcher's detail lines, which the rows list next to the errors.
    RecordingTracer tracer(5);
    RecordingLinkListener listener;

    const uint32_t requested =
        DispatchAdapterMessage(message.data(), message.size(), tracer, listener);

    EXPECT_EQ(listener.calls, row.calls);
    EXPECT_EQ(tracer.lines, row.lines);
    EXPECT_EQ(requested, row.requestedBufferBytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdapterMessageDispatchTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<DispatchRow>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "event with data" becomes event_with_data. Names
                             // must stay unique after this change: two rows that differ only in
                             // punctuation would collide.
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// Holds a frame rather than a whole message; LlcSnapMessage puts the header in front.
struct LlcSnapRow {
    const char* name;
    const std::vector<uint8_t>* frame;
    std::vector<ListenerCall> calls;
    std::vector<std::u16string> lines;
};

// Wraps a frame as a message of type 5 whose payload follows the 12-byte header directly. For the
// 24-byte kIappFrame the header is 05000000 18000000 0c000000.
std::vector<uint8_t> LlcSnapMessage(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> message = Hex("05000000");
    for (uint32_t word : {static_cast<uint32_t>(frame.size()), 12u}) {
        // Writes the low byte first, whatever the byte order of the machine that runs the test.
        for (int shift = 0; shift < 32; shift += 8) {
            message.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    message.insert(message.end(), frame.begin(), frame.end());
    return message;
}

TEST(AdapterMessageDispatchLlcSnap, PatternsPickTheListenerCall) {
    // The vendor call gets the frame without its 14-byte Ethernet header, which leaves 8 bytes,
    // while the IAPP call gets the whole frame.
    const std::vector<uint8_t> vendorData(kVendorFrame.begin() + 14, kVendorFrame.end());
    const std::u16string unknown = u"ERROR: Unknown IAPP packet type\n";
    const LlcSnapRow rows[] = {
        {"iapp",
         &kIappFrame,
         {{"iapp", -1, kIappFrame}},
         {u"IAPP Packet Received, Iapp content cBytes: 2\n", Dump(kIappFrame)}},
        {"vendor log data",
         &kVendorFrame,
         {{"vendor", -1, vendorData}},
         {u"Veltrix Log Data Packet Received cBytes: 8\n", Dump(kVendorFrame)}},
        {"other snap header", &kOtherFrame, {}, {unknown, Dump(kOtherFrame)}},
        {"shorter than either pattern", &kShortFrame, {}, {unknown, Dump(kShortFrame)}},
        {"iapp pattern cut short", &kCutIappFrame, {}, {unknown, Dump(kCutIappFrame)}},
    };
    for (const LlcSnapRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> message = LlcSnapMessage(*row.frame);
        RecordingTracer tracer(5);
        RecordingLinkListener listener;
        // No frame of this type asks for another read buffer, so the result is 0 in every row.
        EXPECT_EQ(DispatchAdapterMessage(message.data(), message.size(), tracer, listener), 0u);
        EXPECT_EQ(listener.calls, row.calls);
        EXPECT_EQ(tracer.lines, row.lines);
    }
}

TEST(AdapterMessageDispatchLevels, DumpsFollowTheirLevelsAndDriverLinesPassLevelZero) {
    const std::vector<uint8_t> vendor = LlcSnapMessage(kVendorFrame);
    const std::vector<uint8_t> iapp = LlcSnapMessage(kIappFrame);
    const std::vector<uint8_t> driverLine = Hex("02000000 04000000 0c000000 6800 6900");
    // One level below the vendor dump: neither of the vendor frame's lines may appear, while both
    // IAPP lines must.
    RecordingTracer tracer(4);
    RecordingLinkListener listener;

    DispatchAdapterMessage(vendor.data(), vendor.size(), tracer, listener);  // its dump is level 5
    DispatchAdapterMessage(iapp.data(), iapp.size(), tracer, listener);      // its dump is level 4
    EXPECT_EQ(tracer.lines,
              (std::vector<std::u16string>{u"IAPP Packet Received, Iapp content cBytes: 2\n",
                                           Dump(kIappFrame)}));

    // Level 0 drops even level-1 error lines, so a line that still arrives was delivered without
    // regard to the level.
    tracer.SetTraceLevel(0);
    tracer.lines.clear();
    DispatchAdapterMessage(driverLine.data(), driverLine.size(), tracer, listener);
    EXPECT_EQ(tracer.lines, std::vector<std::u16string>{u"IMD: hi\n"});
}

TEST(PacketDump, WritesTwoUpperCaseDigitsAndABlankForAtMost80Bytes) {
    const std::vector<uint8_t> bytes = Hex("0a ff 10");
    EXPECT_EQ(DumpPacketBytes(bytes.data(), bytes.size()), u"0A FF 10 ");
    // 20 bytes over the limit, so the text must stop at 80 bytes of three characters, 240 in all.
    const std::vector<uint8_t> long_frame(100, 0xAB);
    EXPECT_EQ(DumpPacketBytes(long_frame.data(), long_frame.size()).size(), 80u * 3);
}

}  // namespace
