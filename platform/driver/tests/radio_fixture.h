// A fixture for tests of the simulated radio through the device: OID queries and sets on an
// adapter handle, and the adapter events queued for it.
#pragma once

#include <string>
#include <vector>

#include "driver/bssid_list.h"
#include "driver/ndis_wlan.h"
#include "driver_fixture.h"

namespace driver::testing {

inline constexpr MacAddress kHomeStrong{0x02, 0, 0, 0, 0x01, 0x01};
inline constexpr MacAddress kHomeWeak{0x02, 0, 0, 0, 0x01, 0x02};
inline constexpr MacAddress kCafe{0x02, 0, 0, 0, 0x02, 0x01};
inline constexpr MacAddress kParty{0x02, 0, 0, 0, 0x03, 0x01};

// The maker's adapter with four networks in reach: "Home" twice with privacy (the first announces
// Simple Configuration), the open "Cafe" at 5 GHz and the ad hoc "Party".
inline std::string RadioConfigText(const std::string& adapterExtra = "driver_id 0x17EC\n") {
    return "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
           "mac 00:11:22:33:44:55\n" +
           adapterExtra +
           "access_point 02:00:00:00:01:01\n"
           "  ssid Home\n  channel 1\n  rssi -40\n  privacy yes\n"
           "  ie hex:30140100000FAC040100000FAC040100000FAC020000\n"
           "  ie hex:DD0E0050F204 104A000110 1044000102\n"
           "access_point 02:00:00:00:01:02\n"
           "  ssid Home\n  channel 11\n  rssi -70\n  privacy yes\n"
           "access_point 02:00:00:00:02:01\n"
           "  ssid Cafe\n  channel 36\n  rssi -55\n"
           "access_point 02:00:00:00:03:01\n"
           "  ssid Party\n  mode ibss\n  rates hex:02040B16\n";
}

// One OID set.
struct Step {
    uint32_t oid;
    Bytes data;
};

inline Bytes Ssid(std::string_view text) {
    return EncodeSsid(Bytes(text.begin(), text.end()));
}
inline Bytes Mac(const MacAddress& mac) {
    return Bytes(mac.begin(), mac.end());
}

class RadioTest : public DriverTest {
protected:
    // The answer's data, or none when the driver answered another status than success.
    static std::optional<Bytes> Query(HANDLE link, uint32_t oid, uint32_t room = 16384) {
        IoctlResult result = Ioctl(link, IOCTL_GAVEX_QUERY_OID, EncodeOidRequest({oid, room}),
                                   kOidHeaderSize + room);
        std::optional<OidQueryAnswer> answer = DecodeOidQueryAnswer(result.output);
        if (!result.ok || !answer || answer->header.status != kOidStatusSuccess)
            return std::nullopt;
        return Bytes(answer->data.begin(), answer->data.end());
    }

    static bool Set(HANDLE link, uint32_t oid, const Bytes& data = {}) {
        return Ioctl(link, IOCTL_GAVEX_SET_OID,
                     EncodeOidRequest({oid, static_cast<uint32_t>(data.size())}, data))
            .ok;
    }

    // The adapter events queued for `link` so far, in order: a marker message queued behind them
    // ends the reading, so nothing is waited for that will not come. Only media-specific
    // indications carry data; theirs is collected into `indications` when given.
    static std::vector<uint32_t> Events(HANDLE link, const std::u16string& adapter = kAdapter,
                                        std::vector<Bytes>* indications = nullptr) {
        const Bytes marker = EncodeMessage(ImdMsg_Trace, EncodeTraceText(u"marker"));
        EXPECT_TRUE(test::InjectAdapterMessage(adapter, marker));
        std::vector<uint32_t> events;
        for (;;) {
            PendingIo io(2048);
            ReadFile(link, io.buffer(), io.room(), nullptr, io.overlapped());
            IoctlResult read = io.Wait(link);
            if (!read.ok) {
                ADD_FAILURE() << "read failed: " << read.error;
                CancelIo(link);
                return events;
            }
            if (read.output == marker)
                return events;
            std::optional<AdapterMessage> message = DecodeAdapterMessage(read.output);
            std::optional<AdapterEventRecord> event =
                message && message->type == ImdMsg_AdapterEvent
                    ? DecodeAdapterEvent(message->payload)
                    : std::nullopt;
            if (!event) {
                ADD_FAILURE() << "not an adapter event";
                return events;
            }
            if (event->event == GavexAdptEvt_MediaSpecificIndication) {
                if (indications)
                    indications->emplace_back(event->data.begin(), event->data.end());
            } else {
                EXPECT_TRUE(event->data.empty());
            }
            events.push_back(event->event);
        }
    }

    static test::RadioStatus Status(const std::u16string& adapter = kAdapter) {
        std::optional<test::RadioStatus> status = test::GetRadioStatus(adapter);
        EXPECT_TRUE(status);
        return status.value_or(test::RadioStatus{});
    }
};

inline constexpr uint32_t kConnect = GavexAdptEvt_MediaConnect;
inline constexpr uint32_t kDisconnect = GavexAdptEvt_MediaDisconnect;

}  // namespace driver::testing
