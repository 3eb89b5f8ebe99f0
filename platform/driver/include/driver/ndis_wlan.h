// The 802.11 OIDs of NDIS 5.1 that the radio answers, the maker's private OIDs, their value sets
// and their small record layouts (little-endian). Decoders check every length before they read and
// answer nothing for a malformed buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "driverif/little_endian.h"

namespace driver {

// General OIDs.
inline constexpr uint32_t OID_GEN_SUPPORTED_LIST = 0x00010101;
inline constexpr uint32_t OID_GEN_LINK_SPEED = 0x00010107;  // u32, units of 100 bit/s
inline constexpr uint32_t OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;

// General statistics OIDs: u64 counters.
inline constexpr uint32_t OID_GEN_XMIT_OK = 0x00020101;
inline constexpr uint32_t OID_GEN_RCV_OK = 0x00020102;
inline constexpr uint32_t OID_GEN_XMIT_ERROR = 0x00020103;
inline constexpr uint32_t OID_GEN_RCV_ERROR = 0x00020104;
inline constexpr uint32_t OID_GEN_DIRECTED_BYTES_XMIT = 0x00020201;
inline constexpr uint32_t OID_GEN_DIRECTED_FRAMES_XMIT = 0x00020202;
inline constexpr uint32_t OID_GEN_MULTICAST_BYTES_XMIT = 0x00020203;
inline constexpr uint32_t OID_GEN_MULTICAST_FRAMES_XMIT = 0x00020204;
inline constexpr uint32_t OID_GEN_BROADCAST_BYTES_XMIT = 0x00020205;
inline constexpr uint32_t OID_GEN_BROADCAST_FRAMES_XMIT = 0x00020206;
inline constexpr uint32_t OID_GEN_DIRECTED_BYTES_RCV = 0x00020207;
inline constexpr uint32_t OID_GEN_DIRECTED_FRAMES_RCV = 0x00020208;
inline constexpr uint32_t OID_GEN_MULTICAST_BYTES_RCV = 0x00020209;
inline constexpr uint32_t OID_GEN_MULTICAST_FRAMES_RCV = 0x0002020A;
inline constexpr uint32_t OID_GEN_BROADCAST_BYTES_RCV = 0x0002020B;
inline constexpr uint32_t OID_GEN_BROADCAST_FRAMES_RCV = 0x0002020C;
inline constexpr uint32_t OID_GEN_RCV_CRC_ERROR = 0x0002020D;

// 802.11 OIDs.
inline constexpr uint32_t OID_802_11_BSSID = 0x0D010101;
inline constexpr uint32_t OID_802_11_SSID = 0x0D010102;
inline constexpr uint32_t OID_802_11_INFRASTRUCTURE_MODE = 0x0D010108;
inline constexpr uint32_t OID_802_11_DISASSOCIATE = 0x0D010115;
inline constexpr uint32_t OID_802_11_AUTHENTICATION_MODE = 0x0D010118;
inline constexpr uint32_t OID_802_11_BSSID_LIST_SCAN = 0x0D01011A;
inline constexpr uint32_t OID_802_11_ENCRYPTION_STATUS = 0x0D01011B;
inline constexpr uint32_t OID_802_11_CAPABILITY = 0x0D010122;
inline constexpr uint32_t OID_802_11_NETWORK_TYPES_SUPPORTED = 0x0D010203;
inline constexpr uint32_t OID_802_11_RSSI = 0x0D010206;
inline constexpr uint32_t OID_802_11_BSSID_LIST = 0x0D010217;
inline constexpr uint32_t OID_802_11_STATISTICS = 0x0D020212;

// The maker's private OIDs: driver identification (query), start of a scan (set, no data), and
// the Simple Configuration elements the station announces in its probe requests (set).
inline constexpr uint32_t OID_VENDOR_DRIVER_IDENTIFICATION = 0xFF00001D;
inline constexpr uint32_t OID_VENDOR_START_SCAN = 0xFF21000E;
inline constexpr uint32_t OID_VENDOR_ANNOUNCED_IES = 0xFF240001;
// The network key the station presents when it next joins (set): the passphrase or key text, at
// most 64 bytes; empty clears it. Never answered by a query.
inline constexpr uint32_t OID_VENDOR_NETWORK_KEY = 0xFF210010;
inline constexpr size_t kMaxNetworkKey = 64;
// Whether the radio does 802.11n (query): u32 1 or 0.
inline constexpr uint32_t OID_VENDOR_HT_CAPABILITY = 0xFF210011;
// The regulatory setting: query and set. Two ASCII upper-case letters of the country, two zero
// bytes, then (query only) the u32 regulatory domain. Not answered while no country is set.
inline constexpr uint32_t OID_VENDOR_REGULATORY = 0xFF210012;
inline constexpr size_t kRegulatorySize = 8;
// The noise floor (query): i32 dBm.
inline constexpr uint32_t OID_VENDOR_NOISE_FLOOR = 0xFF210013;
// The rate of the last data frame received since the association (query): u32 in units of
// 500 kbit/s, 0 before the first. Not answered while not associated.
inline constexpr uint32_t OID_VENDOR_RECEIVE_RATE = 0xFF210014;
// Whether the association uses WMM (query): u32 1 or 0. Answered only by a radio with WMM.
inline constexpr uint32_t OID_VENDOR_QOS = 0xFF210015;
// The link's management counters (query): u64 beacons received, then u32 authentication
// rejects, association rejects, access point mismatches, rate mismatches, association time-outs
// and authentication time-outs.
inline constexpr uint32_t OID_VENDOR_LINK_STATISTICS = 0xFF210016;
inline constexpr size_t kLinkStatisticsSize = 32;
// The Linux interface a bridged adapter stands for (query): its name, a zero byte, then the name
// of its network namespace (empty for the driver's own). Not answered by simulated adapters.
inline constexpr uint32_t OID_VENDOR_LINUX_INTERFACE = 0xFF210017;

// 802.11 regulatory domains (the values of dot11RegDomainsSupported).
inline constexpr uint32_t kRegulatoryDomainFcc = 0x10;
inline constexpr uint32_t kRegulatoryDomainEtsi = 0x30;
inline constexpr uint32_t kRegulatoryDomainMkk = 0x40;

// The media-specific indication of a refused key: NDIS_802_11_STATUS_INDICATION (u32 status type
// 0, authentication) followed by NDIS_802_11_AUTHENTICATION_REQUEST (u32 Length 16, the
// BSSID, 2 reserved bytes, u32 Flags).
inline constexpr uint32_t Ndis802_11StatusType_Authentication = 0;
inline constexpr uint32_t NDIS_802_11_AUTH_REQUEST_PAIRWISE_ERROR = 0x06;
inline constexpr size_t kAuthenticationIndicationSize = 4 + 16;

// Driver identification answer: the maker's PCI vendor identifier in its first 16 bits, then zeros.
inline constexpr size_t kDriverIdentificationSize = 32;

// OID_GEN_MEDIA_CONNECT_STATUS values.
inline constexpr uint32_t NdisMediaStateConnected = 0;
inline constexpr uint32_t NdisMediaStateDisconnected = 1;

// NDIS_802_11_NETWORK_INFRASTRUCTURE.
inline constexpr uint32_t Ndis802_11IBSS = 0;
inline constexpr uint32_t Ndis802_11Infrastructure = 1;
inline constexpr uint32_t Ndis802_11AutoUnknown = 2;

// NDIS_802_11_AUTHENTICATION_MODE.
inline constexpr uint32_t Ndis802_11AuthModeOpen = 0;
inline constexpr uint32_t Ndis802_11AuthModeShared = 1;
inline constexpr uint32_t Ndis802_11AuthModeAutoSwitch = 2;
inline constexpr uint32_t Ndis802_11AuthModeWPA = 3;
inline constexpr uint32_t Ndis802_11AuthModeWPAPSK = 4;
inline constexpr uint32_t Ndis802_11AuthModeWPANone = 5;
inline constexpr uint32_t Ndis802_11AuthModeWPA2 = 6;
inline constexpr uint32_t Ndis802_11AuthModeWPA2PSK = 7;

// NDIS_802_11_ENCRYPTION_STATUS: the values a client sets (the key-absent states are answers only).
inline constexpr uint32_t Ndis802_11Encryption1Enabled = 0;  // WEP
inline constexpr uint32_t Ndis802_11EncryptionDisabled = 1;
inline constexpr uint32_t Ndis802_11Encryption2Enabled = 4;  // TKIP
inline constexpr uint32_t Ndis802_11Encryption3Enabled = 6;  // AES

// NDIS_802_11_NETWORK_TYPE.
inline constexpr uint32_t Ndis802_11FH = 0;
inline constexpr uint32_t Ndis802_11DS = 1;
inline constexpr uint32_t Ndis802_11OFDM5 = 2;
inline constexpr uint32_t Ndis802_11OFDM24 = 3;

using MacAddress = std::array<uint8_t, 6>;
inline constexpr MacAddress kBroadcastBssid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// NDIS_802_11_SSID: u32 SsidLength, 32 bytes Ssid.
inline constexpr size_t kSsidMaxLength = 32;
inline constexpr size_t kSsidRecordSize = 4 + kSsidMaxLength;
// The record of an SSID of at most 32 bytes (longer ones are cut), zero-padded.
Bytes EncodeSsid(ByteView ssid);
// The SSID bytes of a record of at least 36 bytes whose SsidLength is at most 32.
std::optional<Bytes> DecodeSsid(ByteView record);

// A request of the network's diagnostic channel, as the maker's media-specific indication: u32
// status type 0xFF000001, u32 request (2048 to 2058), u32 value, then an NDIS_802_11_SSID (the
// network the association and 802.1X tests name; empty for the other requests).
inline constexpr uint32_t Ndis802_11StatusType_VendorDiagnosticRequest = 0xFF000001;
inline constexpr uint32_t kFirstDiagnosticRequest = 2048;
inline constexpr uint32_t kLastDiagnosticRequest = 2058;
inline constexpr size_t kDiagnosticRequestSize = 12 + kSsidRecordSize;
struct DiagnosticRequest {
    uint32_t request = 0;
    uint32_t value = 0;
    Bytes ssid;
    bool operator==(const DiagnosticRequest&) const = default;
};
Bytes EncodeDiagnosticRequest(const DiagnosticRequest& request);
// None for another indication, a short record, a request outside 2048 to 2058 or a bad SSID.
std::optional<DiagnosticRequest> DecodeDiagnosticRequest(ByteView indication);

// A u32 value of a set: at least 4 bytes, the first 4 taken.
std::optional<uint32_t> DecodeU32Value(ByteView data);
// A MAC address of a set: at least 6 bytes, the first 6 taken.
std::optional<MacAddress> DecodeMacAddress(ByteView data);

// One pair of NDIS_802_11_AUTHENTICATION_ENCRYPTION.
struct AuthEncryption {
    uint32_t authenticationMode = Ndis802_11AuthModeOpen;
    uint32_t encryptionStatus = Ndis802_11EncryptionDisabled;
    bool operator==(const AuthEncryption&) const = default;
};

// NDIS_802_11_CAPABILITY: u32 Length (of the record), u32 Version (2), u32 NoOfPMKIDs,
// u32 NoOfAuthEncryptPairsSupported, then the pairs (two u32 each).
inline constexpr uint32_t kCapabilityVersion = 2;
Bytes EncodeCapability(uint32_t pmkids, std::span<const AuthEncryption> pairs);

// NDIS_802_11_STATISTICS: u32 Length (200), 4 bytes of alignment, then 24 u64 counters in
// this order.
enum class Statistic : size_t {
    TransmittedFragments,
    MulticastTransmittedFrames,
    Failed,
    Retries,
    MultipleRetries,
    RtsSuccesses,
    RtsFailures,
    AckFailures,
    FrameDuplicates,
    ReceivedFragments,
    MulticastReceivedFrames,
    FcsErrors,
    TkipLocalMicFailures,
    TkipIcvErrors,
    TkipCounterMeasures,
    TkipReplays,
    CcmpFormatErrors,
    CcmpReplays,
    CcmpDecryptErrors,
    FourWayHandshakeFailures,
    WepUndecryptable,
    WepIcvErrors,
    DecryptSuccesses,
    DecryptFailures,
};
inline constexpr size_t kStatisticsCount = 24;
inline constexpr size_t kStatisticsSize = 8 + 8 * kStatisticsCount;
using Statistics = std::array<uint64_t, kStatisticsCount>;
Bytes EncodeStatistics(const Statistics& counters);
// The counters of a record of at least kStatisticsSize bytes.
std::optional<Statistics> DecodeStatistics(ByteView record);

void PutU64(Bytes& out, uint64_t value);
// A u64 counter answer: 8 bytes, or 4 from a driver that counts in 32 bits.
std::optional<uint64_t> DecodeCounter(ByteView data);

// NDIS_802_11_NETWORK_TYPE_LIST: u32 NumberOfItems, then the u32 types.
Bytes EncodeNetworkTypeList(std::span<const uint32_t> types);

// The value of OID_VENDOR_ANNOUNCED_IES: u32 total length of the buffer (header included), u32 1,
// u32 1, u32 length of the element bytes, then the element bytes.
inline constexpr size_t kAnnouncedIesHeaderSize = 16;
Bytes EncodeAnnouncedIes(ByteView elements);
// The element bytes of a buffer whose header fields agree with its size and whose elements are
// whole (each id and length byte followed by that many data bytes).
std::optional<Bytes> DecodeAnnouncedIes(ByteView buffer);

// The centre frequency of an 802.11 channel: 1 to 14 in the 2.4 GHz band, 32 to 177 in the 5 GHz
// band; none for other numbers.
std::optional<uint32_t> ChannelFrequencyMhz(uint8_t channel);

Bytes EncodeAuthenticationIndication(const std::array<uint8_t, 6>& bssid, uint32_t flags);

// Information elements: one byte id, one byte length, then the data.
inline constexpr uint8_t kIeSsid = 0;
inline constexpr uint8_t kIeSupportedRates = 1;
inline constexpr uint8_t kIeDsParameterSet = 3;
inline constexpr uint8_t kIeHtCapabilities = 45;
inline constexpr uint8_t kIeExtendedRates = 50;
inline constexpr uint8_t kIeVendorSpecific = 221;
// The WMM information or parameter element: vendor-specific, OUI 00:50:F2, OUI type 2.
inline constexpr uint8_t kWmmOui[] = {0x00, 0x50, 0xF2, 0x02};
inline constexpr size_t kIeMaxData = 255;
// Appends one element; data longer than 255 bytes is cut.
void PutElement(Bytes& out, uint8_t id, ByteView data);
// Whether `elements` is a sequence of whole elements.
bool AreWholeElements(ByteView elements);
// The data of the first element with `id` (for a vendor-specific element, the first whose data
// begins with `prefix`); none when there is none or the sequence breaks off before it.
std::optional<ByteView> FindElement(ByteView elements, uint8_t id, ByteView prefix = {});

}  // namespace driver
