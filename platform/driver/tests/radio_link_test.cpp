// The radio as the adapter link and the setup API reach it: the open sequence on the device name
// of the configuration, an overlapped read waiting for adapter messages, the maker's driver found
// by its identification, a scan, a BSSID list larger than the first buffer, an association with
// the OID sets in the setup API's order completed by media connect, and the setup API's
// disassociation completed by media disconnect.
#include <gtest/gtest.h>

#include <cstdio>

#include "hex_testing/hex.h"
#include "radio_fixture.h"

namespace driver::testing {

using krltest::Hex;
using krltest::Join;
namespace {

constexpr uint16_t kMakerVendorId = 0x17EC;

// Sixty networks with 150 bytes of elements each: their list does not fit in 50 records of 124 bytes.
std::string CrowdedConfig() {
    std::string text = "device ZUZORERI\n" + RadioConfigText("driver_id 0x17EC\n");
    for (int i = 0; i < 60; ++i) {
        char section[96];
        std::snprintf(section, sizeof section,
                      "access_point 02:00:00:00:10:%02X\n  ssid Crowd%02d\n  ie hex:DD94", i, i);
        text += section + std::string(148 * 2, 'A') + "\n";
    }
    return text;
}

class RadioLink : public RadioTest {
protected:
    // The handle as the adapter link opens it.
    HANDLE OpenLink() {
        HANDLE link = Open(u"\\\\.\\ZUZORERI");
        EXPECT_NE(link, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(
            Ioctl(link, IOCTL_GAVEX_SET_CLIENT_API_VERSION, EncodeU32(kClientApiVersion)).ok);
        EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_GET_API_VERSION, {}, 4).ok);
        EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_BIND_WAIT, EncodeU32(kBindWaitTimeoutMs)).ok);
        EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_OPEN_ADAPTER, EncodeAdapterName(kAdapter)).ok);
        const uint16_t types[] = {kEtherTypeEapol, kEtherTypePreauth};
        EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_SET_EAPOL_TYPES, EncodeEtherTypes(types)).ok);
        EXPECT_TRUE(Ioctl(link, IOCTL_GAVEX_SET_ROUTING, EncodeU32(0x60)).ok);
        return link;
    }

    // A query with the caller's room, as the link passes it: the answer's header and data.
    static std::optional<OidQueryAnswer> QueryWithRoom(HANDLE link, uint32_t oid, uint32_t room,
                                                       Bytes& storage) {
        IoctlResult result = Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({oid, room}),
                                   kOidHeaderSize + room);
        storage = std::move(result.output);
        if (!result.ok)
            return std::nullopt;
        return DecodeOidQueryAnswer(storage);
    }

    static uint32_t EventOf(IoctlResult read) {
        std::optional<AdapterMessage> message = DecodeAdapterMessage(read.output);
        EXPECT_TRUE(message && message->type == ImdMsg_AdapterEvent);
        std::optional<AdapterEventRecord> event =
            message ? DecodeAdapterEvent(message->payload) : std::nullopt;
        return event ? event->event : 0xFFFFFFFF;
    }
};

TEST_F(RadioLink, ScanAssociateAndDisassociateAsTheSetupApiDoes) {
    UseConfig(CrowdedConfig());
    HANDLE link = OpenLink();
    PendingIo pending(2048);
    StartRead(link, pending);

    Bytes storage;
    std::optional<OidQueryAnswer> supported =
        QueryWithRoom(link, OID_GEN_SUPPORTED_LIST, 400, storage);
    ASSERT_TRUE(supported && supported->header.status == kOidStatusSuccess);
    bool listsAnnouncedIes = false;
    for (size_t offset = 0; offset + 4 <= supported->data.size(); offset += 4) {
        listsAnnouncedIes |= GetU32(supported->data, offset) == OID_VENDOR_ANNOUNCED_IES;
    }
    EXPECT_TRUE(listsAnnouncedIes);
    std::optional<OidQueryAnswer> identification =
        QueryWithRoom(link, OID_VENDOR_DRIVER_IDENTIFICATION, 32, storage);
    ASSERT_TRUE(identification && identification->header.status == kOidStatusSuccess);
    EXPECT_EQ(GetU16(identification->data, 0), kMakerVendorId);

    ASSERT_TRUE(Set(link, OID_VENDOR_START_SCAN));
    uint32_t room = 50 * 124;
    std::optional<OidQueryAnswer> list = QueryWithRoom(link, OID_802_11_BSSID_LIST, room, storage);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->header.status, kOidStatusBufferTooSmall);
    room = list->header.length;
    list = QueryWithRoom(link, OID_802_11_BSSID_LIST, room, storage);
    ASSERT_TRUE(list && list->header.status == kOidStatusSuccess);
    EXPECT_EQ(list->data.size(), room);
    EXPECT_EQ(GetU32(list->data, 0), 64u);

    const Step association[] = {
        {OID_802_11_INFRASTRUCTURE_MODE, EncodeU32(Ndis802_11Infrastructure)},
        {OID_802_11_AUTHENTICATION_MODE, EncodeU32(Ndis802_11AuthModeOpen)},
        {OID_802_11_ENCRYPTION_STATUS, EncodeU32(Ndis802_11Encryption1Enabled)},
        {OID_802_11_BSSID, Mac(kHomeStrong)},
        {OID_802_11_SSID, Ssid("Home")},
    };
    for (const Step& step : association)
        ASSERT_TRUE(Set(link, step.oid, step.data));
    EXPECT_EQ(EventOf(pending.Wait(link)), kConnect);
    EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), EncodeU32(NdisMediaStateConnected));
    EXPECT_EQ(Query(link, OID_802_11_SSID, 36), Ssid("Home"));
    EXPECT_EQ(Query(link, OID_802_11_BSSID, 6), Mac(kHomeStrong));

    StartRead(link, pending);
    Bytes unusedName;
    for (uint8_t i = 0; i < 32; ++i)
        unusedName.push_back(i);
    Set(link, OID_802_11_BSSID, Mac(kBroadcastBssid));
    Set(link, OID_802_11_SSID, Join(Hex("20000000"), unusedName));
    EXPECT_EQ(EventOf(pending.Wait(link)), kDisconnect);
    EXPECT_EQ(Query(link, OID_GEN_MEDIA_CONNECT_STATUS), EncodeU32(NdisMediaStateDisconnected));
}

}  // namespace
}  // namespace driver::testing
