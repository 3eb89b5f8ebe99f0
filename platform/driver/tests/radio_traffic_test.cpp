// The radio's link as its OIDs show it: the negotiated and received rates, the noise floor, WMM,
// the country's channels, and the counters that grow with the traffic the radio carries, each
// following the association and the signal of the access point joined.
#include <gtest/gtest.h>

#include <map>

#include "hex_testing/hex.h"
#include "radio_fixture.h"

namespace driver::testing {

using krltest::Hex;
namespace {

// Checks a driver's OID answers against expected values worked out by hand for small simulated
// radio scenes. Each test installs a text configuration, opens the adapter, usually starts a join
// by setting OID_802_11_SSID, then reads the result with Query. Frames are moved only by
// test::CarryTraffic, so expected totals follow from the bursts a test sends. The order matters:
// the configuration comes before OpenAdapter, and encryption, key or country settings come before
// the SSID they should affect.
constexpr MacAddress kNet{0x02, 0, 0, 0, 0x09, 0x01};

// The maker's adapter (or another driver's; noise floor -95 dBm) with the one open network "Net", whose section
// continues with `accessPointExtra`.
std::string NetConfig(const std::string& adapterExtra, const std::string& accessPointExtra,
                      int rssi = -40, const std::string& driver = "driver_id 0x17EC\n") {
    // The adapter lines must precede the access_point line, which starts a new section, and each
    // extra must end in a newline. The access point's extra comes last so that callers can append
    // whole further sections. The address written here must stay equal to kNet, which Join
    // compares against. An empty `driver` leaves out the driver_id line, which makes the adapter
    // another driver's.
    return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\n" + driver +
           adapterExtra + "access_point 02:00:00:00:09:01\n  ssid Net\n  rssi " +
           std::to_string(rssi) + "\n" + accessPointExtra;
}

// A refused query and an answer too short for GetU32 both give nullopt, so comparing with nullopt
// does not tell them apart.
std::optional<uint32_t> U32Of(const std::optional<Bytes>& answer) {
    return answer ? GetU32(*answer, 0) : std::nullopt;
}

// The BSSIDs of a BSSID list, in order.
std::vector<MacAddress> BssidsOf(const Bytes& list) {
    // Walks the list record by record. A malformed record ends the walk and the addresses found so
    // far are returned, so a caller comparing the whole vector sees the difference.
    std::vector<MacAddress> bssids;
    size_t offset = kBssidListHeaderSize;
    // An empty list has no count to read, which gives zero passes and an empty result.
    for (uint32_t i = 0; i < GetU32(list, 0).value_or(0); ++i) {
        uint32_t length = GetU32(list, offset).value_or(0);
        // This check must come before the copy below, which reads bytes 4 to 9 of the record and
        // would otherwise run past the end of a truncated list.
        if (length < kBssidRecordFixedSize || !InRange(list.size(), offset, length))
            break;
        MacAddress bssid{};
        std::copy_n(list.begin() + static_cast<long>(offset) + 4, 6, bssid.begin());
        bssids.push_back(bssid);
        // Records vary in size, so the next one is found from this record's own length, not from
        // the fixed size.
        offset += length;
    }
    return bssids;
}

class RadioTraffic : public RadioTest {
protected:
    // Works only for networks at kNet's address, whatever `ssid` says. The checks are EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value; the caller
    // therefore gets the handle even when the join failed.
    HANDLE Join(const std::string& config, std::string_view ssid = "Net") {
        UseConfig(config);
        HANDLE link = OpenAdapter();
        EXPECT_TRUE(Set(link, OID_802_11_SSID, Ssid(ssid)));
        EXPECT_EQ(Status().associatedBssid, kNet) << config;
        return link;
    }
    // Requires the 8-byte form of the counter. A missing or undecodable answer gives 0, so the
    // EXPECT is what separates a failed query from a counter that really is zero.
    static uint64_t Counter(HANDLE link, uint32_t oid) {
        std::optional<Bytes> answer = Query(link, oid);
        EXPECT_TRUE(answer && answer->size() == 8) << std::hex << oid;
        return answer ? DecodeCounter(*answer).value_or(0) : 0;
    }
    static Statistics Dot11(HANDLE link) {
        std::optional<Bytes> answer = Query(link, OID_802_11_STATISTICS);
        std::optional<Statistics> counters = answer ? DecodeStatistics(*answer) : std::nullopt;
        EXPECT_TRUE(counters);
        // The structure starts with its own length, which must be the full size.
        EXPECT_EQ(answer ? GetU32(*answer, 0) : std::nullopt, kStatisticsSize);
        return counters.value_or(Statistics{});
    }
};

TEST_F(RadioTraffic, RatesNoiseAndQosFollowTheNetworkJoined) {
    struct Row {
        const char* what;
        std::string adapterExtra;
        std::string accessPointExtra;
        int rssi;
        uint32_t rate;  // 500 kbit/s
        // nullopt means the query must be refused, which differs from an answered 0: a radio with
        // WMM reports 0 when the access point lacks it.
        std::optional<uint32_t> qos;
    };
    const std::string wmm = "wmm yes\n";
    // The 802.11n and WMM rows change one side at a time, since each feature needs both: "ht yes"
    // on the access point alone stays at 108. At -99 dBm the join must still succeed, at rate 2,
    // which is 1 Mbit/s.
    const Row rows[] = {
        {"54 Mbit/s on a strong 802.11g signal", "", "", -40, 108, std::nullopt},
        {"18 Mbit/s on a weak one", "", "", -75, 36, std::nullopt},
        {"the lowest common rate below every floor", "", "", -99, 2, std::nullopt},
        {"11 Mbit/s with an 802.11b access point", "", "  rates hex:82848B96\n", -40, 22,
         std::nullopt},
        {"no 802.11b rates at 5 GHz", "", "  channel 36\n", -75, 36, std::nullopt},
        {"MCS 7 when both do 802.11n", "ht yes\n", "  ht yes\n", -40, 130, std::nullopt},
        {"MCS 3 on a weaker signal", "ht yes\n", "  ht yes\n", -72, 52, std::nullopt},
        {"802.11n from a configured element", "ht yes\n", "  ie hex:2D040C0017FF\n", -40, 130,
         std::nullopt},
        {"legacy rates when the radio lacks 802.11n", "", "  ht yes\n", -40, 108, std::nullopt},
        {"WMM on both sides", wmm, "  wmm yes\n", -40, 108, 1},
        {"WMM from a configured element", wmm, "  ie hex:DD070050F202000100\n", -40, 108, 1},
        {"no WMM from the access point", wmm, "", -40, 108, 0},
        {"no QoS answer from a radio without WMM", "", "  wmm yes\n", -40, 108, std::nullopt},
    };
    for (const Row& row : rows) {
        HANDLE link = Join(NetConfig(row.adapterExtra, row.accessPointExtra, row.rssi));
        // The OID counts in units of 100 bit/s, so one 500 kbit/s step is 5000 units: 108 * 5000 =
        // 540000, which is 54 Mbit/s.
        EXPECT_EQ(U32Of(Query(link, OID_GEN_LINK_SPEED)), row.rate * 5000) << row.what;
        EXPECT_EQ(U32Of(Query(link, OID_VENDOR_QOS)), row.qos) << row.what;
        Close(link);
    }
}

TEST_F(RadioTraffic, TheLinkFollowsTheAccessPointsSignalAndTheAssociation) {
    HANDLE link = Join(NetConfig("noise_floor -90\n", ""));
    // A negative dBm value travels as two's complement in an unsigned field: -90 is 0xFFFFFFA6.
    // The configured value replaces the usual -95.
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_NOISE_FLOOR)), static_cast<uint32_t>(-90));
    // While associated, the answer before the first frame is 0; without an association there is no
    // answer at all, as checked further down.
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_RECEIVE_RATE)), 0u) << "nothing received yet";
    ASSERT_TRUE(test::CarryTraffic(kAdapter, {test::Direction::Receive}));
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_RECEIVE_RATE)), 108u);

    // Putting an access point with the same BSSID changes the one already joined. The link speed
    // follows the new signal at once without a rejoin, while the receive rate keeps the value of
    // the last frame until another arrives: 108, then 36.
    AccessPointConfig weaker;
    weaker.bssid = kNet;
    weaker.ssid = {'N', 'e', 't'};
    weaker.rssi = -75;
    ASSERT_TRUE(test::PutAccessPoint(kAdapter, weaker));
    EXPECT_EQ(U32Of(Query(link, OID_GEN_LINK_SPEED)), 36u * 5000);
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_RECEIVE_RATE)), 108u) << "the last frame's";
    ASSERT_TRUE(test::CarryTraffic(kAdapter, {test::Direction::Receive}));
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_RECEIVE_RATE)), 36u);

    ASSERT_TRUE(Set(link, OID_802_11_DISASSOCIATE));
    EXPECT_EQ(Query(link, OID_GEN_LINK_SPEED), std::nullopt);
    EXPECT_EQ(Query(link, OID_VENDOR_RECEIVE_RATE), std::nullopt);
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Net")));
    // The 36 measured before the disassociation must not carry over.
    EXPECT_EQ(U32Of(Query(link, OID_VENDOR_RECEIVE_RATE)), 0u) << "a new association";

    // The empty driver string makes this another driver's adapter. It must refuse the vendor OIDs
    // yet answer the standard statistics, which shows that the handle itself works.
    UseConfig(NetConfig("", "", -40, ""));
    HANDLE foreign = OpenAdapter();
    for (uint32_t oid : {OID_VENDOR_NOISE_FLOOR, OID_VENDOR_RECEIVE_RATE, OID_VENDOR_QOS,
                         OID_VENDOR_LINK_STATISTICS, OID_VENDOR_REGULATORY})
        EXPECT_EQ(Query(foreign, oid), std::nullopt) << "a foreign driver, " << std::hex << oid;
    EXPECT_TRUE(Query(foreign, OID_802_11_STATISTICS)) << "standard counters from any driver";
}

TEST_F(RadioTraffic, CountersGrowWithTheTrafficTheSignalCarries) {
    using test::Addressing;
    using test::Direction;
    // Noise floor -95 dBm: -40 is clean, -80 usable with retries and corrupted copies, -90 too
    // weak for unicast frames.
    struct Row {
        const char* what;
        int rssi;
        std::string adapterExtra;
        std::string accessPointExtra;
        // Direction, addressing, number of frames and bytes per frame: 10 frames of 1000 bytes
        // give 10000 in the byte counters.
        test::Traffic traffic;
        // Both maps name only the counters that must have grown; a counter left out is expected to
        // be exactly 0.
        std::map<uint32_t, uint64_t> general;  // general OIDs
        std::map<Statistic, uint64_t> dot11;   // OID_802_11_STATISTICS
    };
    // At -80 the first attempt fails and the second succeeds, so 10 frames give 10 retries and 10
    // missing acknowledgements. At -90 each frame uses up 7 attempts: 10 * 7 = 70 missing
    // acknowledgements, and Retries stays 0 because it counts frames that got through after a
    // retry. With RTS, 2 frames * 2 attempts give 4 successes at -80, and 2 * 7 = 14 failures at
    // -90, with no missing acknowledgements because the data frame is never sent. A frame of
    // exactly 500 bytes does not exceed the threshold.
    const Row rows[] = {
        {"clean unicast sent",
         -40,
         "",
         "",
         {Direction::Transmit, Addressing::Unicast, 10, 1000},
         {{OID_GEN_XMIT_OK, 10},
          {OID_GEN_DIRECTED_FRAMES_XMIT, 10},
          {OID_GEN_DIRECTED_BYTES_XMIT, 10000}},
         {{Statistic::TransmittedFragments, 10}}},
        {"unicast sent on a usable signal is retried once",
         -80,
         "",
         "",
         {Direction::Transmit, Addressing::Unicast, 10, 1000},
         {{OID_GEN_XMIT_OK, 10},
          {OID_GEN_DIRECTED_FRAMES_XMIT, 10},
          {OID_GEN_DIRECTED_BYTES_XMIT, 10000}},
         {{Statistic::TransmittedFragments, 10},
          {Statistic::Retries, 10},
          {Statistic::AckFailures, 10}}},
        {"unicast sent on a weak signal fails after every retry",
         -90,
         "",
         "",
         {Direction::Transmit, Addressing::Unicast, 10, 1000},
         {{OID_GEN_XMIT_ERROR, 10}},
         {{Statistic::Failed, 10}, {Statistic::AckFailures, 70}}},
        {"broadcast needs no acknowledgement",
         -90,
         "",
         "",
         {Direction::Transmit, Addressing::Broadcast, 4, 100},
         {{OID_GEN_XMIT_OK, 4},
          {OID_GEN_BROADCAST_FRAMES_XMIT, 4},
          {OID_GEN_BROADCAST_BYTES_XMIT, 400}},
         {{Statistic::TransmittedFragments, 4}, {Statistic::MulticastTransmittedFrames, 4}}},
        {"multicast received",
         -40,
         "",
         "",
         {Direction::Receive, Addressing::Multicast, 3, 200},
         {{OID_GEN_RCV_OK, 3},
          {OID_GEN_MULTICAST_FRAMES_RCV, 3},
          {OID_GEN_MULTICAST_BYTES_RCV, 600}},
         {{Statistic::ReceivedFragments, 3}, {Statistic::MulticastReceivedFrames, 3}}},
        {"unicast received after a corrupted copy",
         -80,
         "",
         "",
         {Direction::Receive, Addressing::Unicast, 5, 1500},
         {{OID_GEN_RCV_OK, 5},
          {OID_GEN_DIRECTED_FRAMES_RCV, 5},
          {OID_GEN_DIRECTED_BYTES_RCV, 7500},
          {OID_GEN_RCV_CRC_ERROR, 5}},
         {{Statistic::ReceivedFragments, 5}, {Statistic::FcsErrors, 5}}},
        {"unicast lost on a weak signal",
         -90,
         "",
         "",
         {Direction::Receive, Addressing::Unicast, 5, 1500},
         {{OID_GEN_RCV_ERROR, 5}, {OID_GEN_RCV_CRC_ERROR, 5}},
         {{Statistic::FcsErrors, 5}}},
        {"long frames go after RTS and CTS, at each attempt",
         -80,
         "rts_threshold 500\n",
         "",
         {Direction::Transmit, Addressing::Unicast, 2, 1000},
         {{OID_GEN_XMIT_OK, 2},
          {OID_GEN_DIRECTED_FRAMES_XMIT, 2},
          {OID_GEN_DIRECTED_BYTES_XMIT, 2000}},
         {{Statistic::TransmittedFragments, 2},
          {Statistic::Retries, 2},
          {Statistic::AckFailures, 2},
          {Statistic::RtsSuccesses, 4}}},
        {"an RTS that no CTS answers",
         -90,
         "rts_threshold 500\n",
         "",
         {Direction::Transmit, Addressing::Unicast, 2, 1000},
         {{OID_GEN_XMIT_ERROR, 2}},
         {{Statistic::Failed, 2}, {Statistic::RtsFailures, 14}}},
        {"short frames need no RTS",
         -40,
         "rts_threshold 500\n",
         "",
         {Direction::Transmit, Addressing::Unicast, 2, 500},
         {{OID_GEN_XMIT_OK, 2},
          {OID_GEN_DIRECTED_FRAMES_XMIT, 2},
          {OID_GEN_DIRECTED_BYTES_XMIT, 1000}},
         {{Statistic::TransmittedFragments, 2}}},
    };
    for (const Row& row : rows) {
        // Exact totals hold only because every row starts from a new configuration with its
        // counters at zero, and because joining adds nothing to them.
        HANDLE link = Join(NetConfig(row.adapterExtra, row.accessPointExtra, row.rssi));
        ASSERT_TRUE(test::CarryTraffic(kAdapter, row.traffic));
        for (uint32_t oid = OID_GEN_XMIT_OK; oid <= OID_GEN_RCV_CRC_ERROR; ++oid) {
            // The counters tested lie in two runs of OIDs. Those between the runs are skipped,
            // since Counter reports a failure for an OID without an 8-byte answer.
            if (oid > OID_GEN_RCV_ERROR && oid < OID_GEN_DIRECTED_BYTES_XMIT)
                continue;
            auto wanted = row.general.find(oid);
            EXPECT_EQ(Counter(link, oid), wanted == row.general.end() ? 0 : wanted->second)
                << row.what << ", OID " << std::hex << oid;
        }
        Statistics dot11 = Dot11(link);
        for (size_t i = 0; i < kStatisticsCount; ++i) {
            // The position in Statistics is also the enumerator's value, so reordering either one
            // breaks this lookup.
            auto wanted = row.dot11.find(static_cast<Statistic>(i));
            EXPECT_EQ(dot11[i], wanted == row.dot11.end() ? 0 : wanted->second)
                << row.what << ", 802.11 counter " << i;
        }
        Close(link);
    }
}

TEST_F(RadioTraffic, CountersAddUpAcrossBurstsAndWithoutAnAssociation) {
    UseConfig(NetConfig("", "  privacy yes\n"));
    HANDLE link = OpenAdapter();
    // Default traffic is a single frame. Sent without an association it counts as one error;
    // received, it leaves the receive counter alone.
    ASSERT_TRUE(test::CarryTraffic(kAdapter, {test::Direction::Transmit}));
    ASSERT_TRUE(test::CarryTraffic(kAdapter, {test::Direction::Receive}));
    EXPECT_EQ(Counter(link, OID_GEN_XMIT_ERROR), 1u) << "nothing to send to";
    EXPECT_EQ(Counter(link, OID_GEN_RCV_OK), 0u) << "nothing heard";

    // The network demands privacy, so encryption has to be on before the SSID is set or the
    // association is refused.
    ASSERT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption3Enabled)));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Net")));
    const uint32_t big = 0xFFFFFFFF;
    for (int i = 0; i < 3; ++i) {
        // One burst is already 2 * 4294967295 = 8589934590 bytes, so both the product within a
        // burst and the sum over three, 25769803770, need 64 bits.
        ASSERT_TRUE(test::CarryTraffic(
            kAdapter, {test::Direction::Receive, test::Addressing::Unicast, 2, big}));
    }
    EXPECT_EQ(Counter(link, OID_GEN_DIRECTED_BYTES_RCV), 6ull * big) << "beyond 32 bits";
    // Three bursts of two frames, each decrypted because the association is encrypted.
    EXPECT_EQ(Dot11(link)[static_cast<size_t>(Statistic::DecryptSuccesses)], 6u);
    EXPECT_FALSE(test::CarryTraffic(u"{unknown}", {}));
}

TEST_F(RadioTraffic, ManagementCountersCountBeaconsAndRefusedJoins) {
    UseConfig(NetConfig("", "  privacy yes\n  key right key\n") +
              "access_point 02:00:00:00:09:02\n  ssid Party\n  mode ibss\n");
    HANDLE link = OpenAdapter();
    // Splits the answer into a 64-bit beacon count followed by three 32-bit counts at offsets 8,
    // 12 and 16.
    auto management = [&] {
        std::optional<Bytes> answer = Query(link, OID_VENDOR_LINK_STATISTICS);
        EXPECT_TRUE(answer && answer->size() == kLinkStatisticsSize);
        // The zero-filled stand-by keeps the dereferences below valid when there is no answer.
        Bytes value = answer.value_or(Bytes(kLinkStatisticsSize, 0));
        return std::vector<uint64_t>{DecodeCounter(ByteView(value).first(8)).value_or(0),
                                     *GetU32(value, 8), *GetU32(value, 12), *GetU32(value, 16)};
    };
    // Beacons, authentication rejects, association rejects, access point mismatches.
    EXPECT_EQ(management(), (std::vector<uint64_t>{2, 0, 0, 0})) << "the arrival's scan";
    // Each scan hears one beacon from each of the two networks, so the count goes from 2 to 4.
    ASSERT_TRUE(Set(link, OID_802_11_BSSID_LIST_SCAN));
    EXPECT_EQ(management(), (std::vector<uint64_t>{4, 0, 0, 0}));
    // Setting the SSID succeeds even when the join is refused; the refusal shows only in the
    // counters. Here encryption is still off while the network demands it.
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Net")));
    EXPECT_EQ(management(), (std::vector<uint64_t>{4, 0, 1, 0})) << "privacy does not match";
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Party")));
    EXPECT_EQ(management(), (std::vector<uint64_t>{4, 0, 1, 1})) << "an ad hoc network";
    // Encryption now matches, so the join gets as far as the key and fails there as an
    // authentication reject. This attempt also adds a beacon, 4 to 5, which the two earlier
    // refusals did not.
    ASSERT_TRUE(Set(link, OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption3Enabled)));
    ASSERT_TRUE(Set(link, OID_VENDOR_NETWORK_KEY, Bytes{'w', 'r', 'o', 'n', 'g'}));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Net")));
    EXPECT_EQ(management(), (std::vector<uint64_t>{5, 1, 1, 1})) << "a refused key";
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Nowhere")));
    EXPECT_EQ(management(), (std::vector<uint64_t>{5, 1, 1, 1})) << "no network, no refusal";
}

TEST_F(RadioTraffic, TheCountryDecidesTheChannelsListedAndJoined) {
    const MacAddress ch13{0x02, 0, 0, 0, 0x09, 0x02};
    const MacAddress ch36{0x02, 0, 0, 0, 0x09, 0x03};
    UseConfig(NetConfig("country US\n", "  channel 1\n") +
              "access_point 02:00:00:00:09:02\n  ssid Thirteen\n  channel 13\n"
              "access_point 02:00:00:00:09:03\n  ssid Five\n  channel 36\n");
    HANDLE link = OpenAdapter();
    // Scans before each reading so that the list reflects the country now in force.
    auto listed = [&] {
        EXPECT_TRUE(Set(link, OID_802_11_BSSID_LIST_SCAN));
        return BssidsOf(Query(link, OID_802_11_BSSID_LIST).value_or(Bytes{}));
    };
    // The answer is the country code padded to four bytes, then a 32-bit value that differs
    // between the two countries used here.
    EXPECT_EQ(Query(link, OID_VENDOR_REGULATORY), Hex("55530000 10000000"));
    EXPECT_EQ(listed(), (std::vector<MacAddress>{kNet, ch36}));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Thirteen")));
    EXPECT_EQ(Status().associatedBssid, std::nullopt) << "channel 13 is not used in the US";

    // A bare two-byte code is accepted here and the padded form further down; the answer is padded
    // either way.
    ASSERT_TRUE(Set(link, OID_VENDOR_REGULATORY, Hex("4445")));
    EXPECT_EQ(Query(link, OID_VENDOR_REGULATORY), Hex("44450000 30000000"));
    EXPECT_EQ(listed(), (std::vector<MacAddress>{kNet, ch13, ch36}));
    ASSERT_TRUE(Set(link, OID_802_11_SSID, Ssid("Thirteen")));
    EXPECT_EQ(Status().associatedBssid, ch13);
    // Discards the events of the join so that the next reading holds only what the change of
    // country causes.
    Events(link);

    ASSERT_TRUE(Set(link, OID_VENDOR_REGULATORY, Hex("55530000")));
    EXPECT_EQ(Events(link), (std::vector<uint32_t>{kDisconnect})) << "its channel is forbidden now";
    // An unaccepted pair of letters, a single byte and the lower-case form of the US code. None of
    // them may disturb the country already set, as the query after the loop confirms.
    for (const Bytes& refused : {Hex("5A5A"), Hex("55"), Hex("7573")})
        EXPECT_FALSE(Set(link, OID_VENDOR_REGULATORY, refused)) << krltest::ToHex(refused);
    EXPECT_EQ(Query(link, OID_VENDOR_REGULATORY), Hex("55530000 10000000"));
    Close(link);

    UseConfig(NetConfig("", "  channel 14\n"));
    HANDLE unset = OpenAdapter();
    EXPECT_EQ(Query(unset, OID_VENDOR_REGULATORY), std::nullopt) << "no country set";
    // No scan is requested here: the list comes from the one made when the adapter arrives.
    // Without a country, channel 14 is listed too.
    EXPECT_EQ(BssidsOf(Query(unset, OID_802_11_BSSID_LIST).value_or(Bytes{})),
              (std::vector<MacAddress>{kNet}))
        << "every channel";
}

}  // namespace
}  // namespace driver::testing
