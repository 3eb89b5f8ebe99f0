// The private control protocol between the adapter link and the filter driver: I/O control codes,
// request and answer layouts, plug-and-play and adapter messages. One codec serves both sides;
// every decoder checks each length before it reads and answers nothing for a malformed buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driverif/little_endian.h"

namespace driver {

// Device names and the two path formats tried in order when the device is opened.
inline constexpr std::u16string_view kDefaultDeviceName = u"GAVEX";
inline constexpr std::u16string_view kDevicePathFormat = u"\\\\.\\%s";
inline constexpr std::u16string_view kGlobalDevicePathFormat = u"\\\\.\\Globals\\%s";

// I/O control codes: device type FILE_DEVICE_NETWORK (0x12), method buffered, any access,
// function numbers from 0x200.
inline constexpr uint32_t IOCTL_GAVEX_BIND_WAIT = 0x120800;
inline constexpr uint32_t IOCTL_GAVEX_GET_API_VERSION = 0x120804;
inline constexpr uint32_t IOCTL_GAVEX_SET_CLIENT_API_VERSION = 0x120808;
inline constexpr uint32_t IOCTL_GAVEX_ENUM_ADAPTERS = 0x12080C;
inline constexpr uint32_t IOCTL_GAVEX_OPEN_ADAPTER = 0x120810;
inline constexpr uint32_t IOCTL_GAVEX_CLOSE_ADAPTER = 0x120814;
inline constexpr uint32_t IOCTL_GAVEX_QUERY_OID = 0x120818;
inline constexpr uint32_t IOCTL_GAVEX_SET_OID = 0x12081C;
inline constexpr uint32_t IOCTL_GAVEX_SET_ROUTING = 0x120820;
inline constexpr uint32_t IOCTL_GAVEX_CONFIGURE = 0x120824;
inline constexpr uint32_t IOCTL_GAVEX_ISSUE_EVENT = 0x120840;
inline constexpr uint32_t IOCTL_GAVEX_SET_EAPOL_TYPES = 0x120848;
inline constexpr uint32_t IOCTL_GAVEX_READ_PNP_EVENT = 0x12084C;

// The name of a control code ("IOCTL_GAVEX_BIND_WAIT"), or null for a code outside the protocol.
const char* IoctlName(uint32_t code);

// Fixed values of the handshake.
inline constexpr uint32_t kClientApiVersion = 0x00010000;
inline constexpr uint32_t kBindWaitTimeoutMs = 3000;

// Sizes of the fixed layouts.
inline constexpr size_t kOidHeaderSize = 16;
inline constexpr size_t kAdapterEntrySize = 1548;
inline constexpr size_t kAdapterTextChars = 256;
inline constexpr size_t kEtherTypeListHeaderSize = 8;
inline constexpr size_t kMessageHeaderSize = 12;
inline constexpr size_t kPnpReadBufferSize = 1024;

// EtherTypes the adapter link asks for: EAPOL and 802.11i pre-authentication.
inline constexpr uint16_t kEtherTypeEapol = 0x888E;
inline constexpr uint16_t kEtherTypePreauth = 0x88C7;

// Single u32 requests and answers (bind wait, protocol versions, routing mask): exactly 4 bytes.
Bytes EncodeU32(uint32_t value);
std::optional<uint32_t> DecodeU32(ByteView in);

// Adapter name of IOCTL_GAVEX_OPEN_ADAPTER: UTF-16, no terminator; an odd byte count is malformed.
Bytes EncodeAdapterName(std::u16string_view name);
std::optional<std::u16string> DecodeAdapterName(ByteView in);

// OID request header, followed by the data (set) or the answer (query).
inline constexpr uint32_t kOidStatusSuccess = 0;
inline constexpr uint32_t kOidStatusBufferTooSmall = 2;
struct OidRequestHeader {
    uint32_t oid = 0;
    uint32_t length = 0;  // data that follows (set), room for the answer (query), needed (status 2)
    uint32_t dataOffset = kOidHeaderSize;
    uint32_t status = kOidStatusSuccess;
    bool operator==(const OidRequestHeader&) const = default;
};
Bytes EncodeOidRequest(const OidRequestHeader& header, ByteView data = {});
std::optional<OidRequestHeader> DecodeOidHeader(ByteView in);

struct OidSetRequest {
    OidRequestHeader header;
    ByteView data;  // within the decoded buffer
};
// A set request: the header's data range (offset at or after the header) must lie in the buffer.
std::optional<OidSetRequest> DecodeOidSetRequest(ByteView in);

struct OidQueryAnswer {
    OidRequestHeader header;
    ByteView
        data;  // the answer for status 0 (transferred bytes - 16 from the data offset), else empty
};
// A query answer as transferred: at least the header; with status 0 the data range must lie in it.
std::optional<OidQueryAnswer> DecodeOidQueryAnswer(ByteView transferred);

// One entry of the enumeration answer (1548 bytes). Texts hold at most 256 characters; shorter ones
// are terminated within their field.
struct AdapterEntry {
    std::array<uint8_t, 6> mac{};
    uint16_t ndisVersion = 0;
    std::u16string symbolicName;
    std::u16string name;
    std::u16string description;
    uint32_t wireless = 0;
    bool operator==(const AdapterEntry&) const = default;
};
// Null when a text is longer than its field.
std::optional<Bytes> EncodeAdapterEntry(const AdapterEntry& entry);
std::optional<AdapterEntry> DecodeAdapterEntry(ByteView in);

// The enumeration answer: u32 count, then the entries.
std::optional<Bytes> EncodeEnumeration(std::span<const AdapterEntry> entries);
size_t EnumerationSize(size_t count);
// The entries that lie wholly within the transferred bytes, in the driver's order; fewer than
// 4 bytes or a count of 0 give an empty list.
std::vector<AdapterEntry> DecodeEnumeration(ByteView transferred);

// EtherType list of IOCTL_GAVEX_SET_EAPOL_TYPES: u32 count, u32 list offset (8), u16 values.
Bytes EncodeEtherTypes(std::span<const uint16_t> types);
std::optional<std::vector<uint16_t>> DecodeEtherTypes(ByteView in);

// Three-word requests: IOCTL_GAVEX_CONFIGURE and IOCTL_GAVEX_ISSUE_EVENT, exactly 12 bytes.
struct ConfigureRequest {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    bool operator==(const ConfigureRequest&) const = default;
};
Bytes EncodeConfigure(const ConfigureRequest& request);
std::optional<ConfigureRequest> DecodeConfigure(ByteView in);

struct IssueEventRequest {
    uint32_t eventType = 0;  // 0 or 1
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    bool operator==(const IssueEventRequest&) const = default;
};
Bytes EncodeIssueEvent(const IssueEventRequest& request);
std::optional<IssueEventRequest> DecodeIssueEvent(ByteView in);

// Header shared by plug-and-play and adapter messages.
struct MessageHeader {
    uint32_t type = 0;
    uint32_t length = 0;  // data bytes
    uint32_t offset = 0;  // of the data, from the start of the message
    bool operator==(const MessageHeader&) const = default;
};
// A message: header (type, data size, 12) then the data.
Bytes EncodeMessage(uint32_t type, ByteView data);
// At least 12 bytes.
std::optional<MessageHeader> DecodeMessageHeader(ByteView in);
// The data the header describes, when offset + length lies within the buffer.
std::optional<ByteView> MessageData(ByteView in, const MessageHeader& header);

// Plug-and-play message types.
enum ImdPnpEvent : uint32_t {
    ImdPnpEvt_AdapterRemoved = 0,
    ImdPnpEvt_AdapterAdded = 1,
    // 2 and 3 carry no name; their meaning is the driver's.
    ImdPnpEvt_QueueOverflow = 4,
};
Bytes EncodePnpMessage(uint32_t type, std::u16string_view adapterName = {});
// The adapter name of a type 0 or 1 message: data length / 2 characters from the data offset.
std::optional<std::u16string> DecodePnpAdapterName(ByteView message);

// Adapter message types.
enum ImdMsgType : uint32_t {
    ImdMsg_Eapol = 0,
    ImdMsg_AdapterEvent = 1,
    ImdMsg_Trace = 2,
    ImdMsg_Control = 3,
    ImdMsg_Data = 4,
    ImdMsg_LlcSnap = 5,
};

struct AdapterMessage {
    uint32_t type = 0;
    ByteView payload;  // within the decoded buffer
};
// Valid when at least 12 bytes were read and offset + length does not exceed them.
std::optional<AdapterMessage> DecodeAdapterMessage(ByteView read);

// Adapter event numbers (type 1); the link adds GavexAdptEvt_SendPacketAck itself.
enum GavexAdapterEvent : uint32_t {
    GavexAdptEvt_MediaConnect = 0,
    GavexAdptEvt_MediaDisconnect = 1,
    GavexAdptEvt_MediaSpecificIndication = 2,
    GavexAdptEvt_ResetStart = 3,
    GavexAdptEvt_ResetEnd = 4,
    GavexAdptEvt_AdapterUnbound = 5,
    GavexAdptEvt_SendPacketAck = 6,
};
inline constexpr uint32_t kLastDriverAdapterEvent = GavexAdptEvt_AdapterUnbound;

// Adapter-event record (payload of type 1): u32 event, u32 data length, u32 data offset from the
// start of the payload, then the data.
inline constexpr uint32_t kAdapterEventHeaderSize = 12;
struct AdapterEventRecord {
    uint32_t event = 0;
    ByteView data;
};
Bytes EncodeAdapterEvent(uint32_t event, ByteView data = {});
std::optional<AdapterEventRecord> DecodeAdapterEvent(ByteView payload);

// Control message (payload of type 3): u32 code, u32 value.
inline constexpr uint32_t kControlEventQueueOverflow = 0;
inline constexpr uint32_t kControlReadBufferTooSmall = 1;
struct ControlMessage {
    uint32_t code = 0;
    uint32_t value = 0;
    bool operator==(const ControlMessage&) const = default;
};
Bytes EncodeControl(const ControlMessage& control);
std::optional<ControlMessage> DecodeControl(ByteView payload);

// Driver trace text (payload of type 2): UTF-16 with its terminator. Decoding stops at the first
// terminator or at the end of the payload.
Bytes EncodeTraceText(std::u16string_view text);
std::u16string DecodeTraceText(ByteView payload);

// 802.3 frames with an LLC/SNAP header (payload of type 5), told apart by the bytes from offset 14.
enum class LlcSnapKind {
    Iapp,
    VendorLogData,
    Unknown
};
inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr std::array<uint8_t, 8> kIappPattern{0xAA, 0xAA, 0x03, 0x00,
                                                     0x40, 0x96, 0x00, 0x00};
inline constexpr std::array<uint8_t, 6> kVendorLogPattern{0xAA, 0xAA, 0x03, 0x00, 0x03, 0x7F};
LlcSnapKind ClassifyLlcSnap(ByteView payload);

}  // namespace driver
