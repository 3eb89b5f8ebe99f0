/*
 * Turns the protocol's structures into little-endian byte buffers and back. Encoders append their
 * fields in wire order through EncodeWords and the Put helpers; decoders test sizes and ranges
 * before they use what the Get helpers return. Adapter messages decode in two steps:
 * DecodeAdapterMessage yields a type and a payload view, and the type tells which payload decoder
 * applies. Decoded OID data, message payloads and event data are views into the input, so that
 * buffer must outlive them, while names, entries and lists are copies. No state is kept between
 * calls.
 */
#include "driverif/channel_protocol.h"

#include <algorithm>

namespace driver {
namespace {

struct IoctlEntry {
    uint32_t code;
    const char* name;
};

// Searched from top to bottom by IoctlName; a control code added to the header needs a row here
// too, or its name comes back null.
constexpr IoctlEntry kIoctls[] = {
    {IOCTL_GAVEX_BIND_WAIT, "IOCTL_GAVEX_BIND_WAIT"},
    {IOCTL_GAVEX_GET_API_VERSION, "IOCTL_GAVEX_GET_API_VERSION"},
    {IOCTL_GAVEX_SET_CLIENT_API_VERSION, "IOCTL_GAVEX_SET_CLIENT_API_VERSION"},
    {IOCTL_GAVEX_ENUM_ADAPTERS, "IOCTL_GAVEX_ENUM_ADAPTERS"},
    {IOCTL_GAVEX_OPEN_ADAPTER, "IOCTL_GAVEX_OPEN_ADAPTER"},
    {IOCTL_GAVEX_CLOSE_ADAPTER, "IOCTL_GAVEX_CLOSE_ADAPTER"},
    {IOCTL_GAVEX_QUERY_OID, "IOCTL_GAVEX_QUERY_OID"},
    {IOCTL_GAVEX_SET_OID, "IOCTL_GAVEX_SET_OID"},
    {IOCTL_GAVEX_SET_ROUTING, "IOCTL_GAVEX_SET_ROUTING"},
    {IOCTL_GAVEX_CONFIGURE, "IOCTL_GAVEX_CONFIGURE"},
    {IOCTL_GAVEX_ISSUE_EVENT, "IOCTL_GAVEX_ISSUE_EVENT"},
    {IOCTL_GAVEX_SET_EAPOL_TYPES, "IOCTL_GAVEX_SET_EAPOL_TYPES"},
    {IOCTL_GAVEX_READ_PNP_EVENT, "IOCTL_GAVEX_READ_PNP_EVENT"},
};

// Offsets within an adapter entry.
constexpr size_t kEntryNdisVersion = 6;
// Each text field takes 256 * 2 = 0x200 bytes, so the texts start at 8, 0x208 and 0x408 and the
// last word at 0x608; 0x608 + 4 = 1548, the entry size. EncodeAdapterEntry reaches these positions
// by appending in order, so both must change together.
constexpr size_t kEntrySymbolicName = 0x008;
constexpr size_t kEntryName = 0x208;
constexpr size_t kEntryDescription = 0x408;
constexpr size_t kEntryWireless = 0x608;
constexpr size_t kTextFieldBytes = kAdapterTextChars * 2;

// A size_t fits this uint32_t list without a cast only when it is a constant in range, such as
// kMessageHeaderSize; sizes known at run time are cast by the callers.
Bytes EncodeWords(std::initializer_list<uint32_t> words) {
    Bytes out;
    out.reserve(words.size() * 4);
    for (uint32_t word : words)
        PutU32(out, word);
    return out;
}

// Exactly three words.
std::optional<std::array<uint32_t, 3>> DecodeThreeWords(ByteView in) {
    if (in.size() != 12)
        return std::nullopt;
    // The exact size test makes all three reads succeed, so the optionals are dereferenced without
    // a test.
    return std::array<uint32_t, 3>{*GetU32(in, 0), *GetU32(in, 4), *GetU32(in, 8)};
}

// A fixed text field: the text, terminated when shorter than the field, zero-filled.
bool PutTextField(Bytes& out, std::u16string_view text) {
    if (text.size() > kAdapterTextChars)
        return false;
    PutUtf16(out, text);
    // The text is already counted in out.size(): one character has added 2 bytes and gets 510
    // zeros, while 256 characters get none and so have no terminator.
    out.resize(out.size() + kTextFieldBytes - text.size() * 2, 0);
    return true;
}

// A fixed text field read up to its terminator or to its end.
std::u16string GetTextField(ByteView entry, size_t offset) {
    // subspan does not check its range; the caller must have made sure that the entry is
    // kAdapterEntrySize bytes long.
    std::u16string text = GetUtf16(entry.subspan(offset, kTextFieldBytes));
    // Without a terminator find returns npos, the largest size_t, and min then keeps the full
    // length.
    text.resize(std::min(text.find(u'\0'), text.size()));
    return text;
}

bool Matches(ByteView payload, ByteView pattern) {
    // The range test must come first: it stops the comparison from running past a short payload.
    // An 8-byte pattern needs 14 + 8 = 22 bytes.
    return InRange(payload.size(), kEthernetHeaderSize, pattern.size()) &&
           std::equal(pattern.begin(), pattern.end(), payload.begin() + kEthernetHeaderSize);
}

}  // namespace

const char* IoctlName(uint32_t code) {
    for (const IoctlEntry& entry : kIoctls) {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}

Bytes EncodeU32(uint32_t value) {
    return EncodeWords({value});
}

std::optional<uint32_t> DecodeU32(ByteView in) {
    // GetU32 alone would accept a longer buffer; this test refuses trailing bytes as well.
    if (in.size() != 4)
        return std::nullopt;
    return GetU32(in, 0);
}

Bytes EncodeAdapterName(std::u16string_view name) {
    Bytes out;
    PutUtf16(out, name);
    return out;
}

std::optional<std::u16string> DecodeAdapterName(ByteView in) {
    // GetUtf16 would silently drop an odd last byte, so the length is tested here. Empty input
    // passes and gives an empty name.
    if (in.size() % 2 != 0)
        return std::nullopt;
    return GetUtf16(in);
}

// The header is written as given: length and dataOffset are not derived from data, so the caller
// has to make them match.
Bytes EncodeOidRequest(const OidRequestHeader& header, ByteView data) {
    Bytes out = EncodeWords({header.oid, header.length, header.dataOffset, header.status});
    PutBytes(out, data);
    return out;
}

std::optional<OidRequestHeader> DecodeOidHeader(ByteView in) {
    if (in.size() < kOidHeaderSize)
        return std::nullopt;
    return OidRequestHeader{*GetU32(in, 0), *GetU32(in, 4), *GetU32(in, 8), *GetU32(in, 12)};
}

std::optional<OidSetRequest> DecodeOidSetRequest(ByteView in) {
    std::optional<OidRequestHeader> header = DecodeOidHeader(in);
    // An offset below 16 would let the data overlap the header. InRange works in 64 bits and
    // subtracts instead of adding, so offset 0xFFFFFFF0 with length 0x20 is refused rather than
    // wrapping to 0x10.
    if (!header || header->dataOffset < kOidHeaderSize ||
        !InRange(in.size(), header->dataOffset, header->length)) {
        return std::nullopt;
    }
    return OidSetRequest{*header, in.subspan(header->dataOffset, header->length)};
}

std::optional<OidQueryAnswer> DecodeOidQueryAnswer(ByteView transferred) {
    std::optional<OidRequestHeader> header = DecodeOidHeader(transferred);
    if (!header)
        return std::nullopt;
    // With any other status the data offset is not examined; the header still goes back, because
    // for status 2 its length tells the size needed.
    if (header->status != kOidStatusSuccess)
        return OidQueryAnswer{*header, {}};
    // The size comes from the bytes transferred, not from header->length: 20 bytes give 4 of data,
    // which fit at offset 16 but not at 20. DecodeOidHeader has ensured 16 bytes, so the
    // subtraction cannot wrap.
    size_t length = transferred.size() - kOidHeaderSize;
    if (!InRange(transferred.size(), header->dataOffset, length))
        return std::nullopt;
    return OidQueryAnswer{*header, transferred.subspan(header->dataOffset, length)};
}

std::optional<Bytes> EncodeAdapterEntry(const AdapterEntry& entry) {
    Bytes out;
    out.reserve(kAdapterEntrySize);
    PutBytes(out, entry.mac);
    PutU16(out, entry.ndisVersion);
    // Appending in this order is what puts each field at its offset. A text that is too long drops
    // the partly filled buffer.
    if (!PutTextField(out, entry.symbolicName) || !PutTextField(out, entry.name) ||
        !PutTextField(out, entry.description)) {
        return std::nullopt;
    }
    PutU32(out, entry.wireless);
    return out;
}

std::optional<AdapterEntry> DecodeAdapterEntry(ByteView in) {
    if (in.size() < kAdapterEntrySize)
        return std::nullopt;
    AdapterEntry entry;
    std::copy_n(in.begin(), entry.mac.size(), entry.mac.begin());
    entry.ndisVersion = *GetU16(in, kEntryNdisVersion);
    entry.symbolicName = GetTextField(in, kEntrySymbolicName);
    entry.name = GetTextField(in, kEntryName);
    entry.description = GetTextField(in, kEntryDescription);
    entry.wireless = *GetU32(in, kEntryWireless);
    return entry;
}

size_t EnumerationSize(size_t count) {
    return 4 + count * kAdapterEntrySize;
}

std::optional<Bytes> EncodeEnumeration(std::span<const AdapterEntry> entries) {
    Bytes out;
    out.reserve(EnumerationSize(entries.size()));
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const AdapterEntry& entry : entries) {
        std::optional<Bytes> bytes = EncodeAdapterEntry(entry);
        // One entry that cannot be encoded fails the whole answer, so the count written first
        // always matches the entries.
        if (!bytes)
            return std::nullopt;
        PutBytes(out, *bytes);
    }
    return out;
}

std::vector<AdapterEntry> DecodeEnumeration(ByteView transferred) {
    std::vector<AdapterEntry> entries;
    std::optional<uint32_t> count = GetU32(transferred, 0);
    if (!count)
        return entries;
    // The count is not relied on: the range test ends the loop at the first entry that does not
    // fit, so a count of 0xFFFFFFFF costs no more than the buffer holds. The 64-bit index keeps
    // the offset from wrapping.
    for (uint64_t i = 0; i < *count; ++i) {
        uint64_t offset = 4 + i * kAdapterEntrySize;
        if (!InRange(transferred.size(), offset, kAdapterEntrySize))
            break;
        entries.push_back(*DecodeAdapterEntry(transferred.subspan(offset, kAdapterEntrySize)));
    }
    return entries;
}

Bytes EncodeEtherTypes(std::span<const uint16_t> types) {
    Bytes out = EncodeWords({static_cast<uint32_t>(types.size()), kEtherTypeListHeaderSize});
    for (uint16_t type : types)
        PutU16(out, type);
    return out;
}

std::optional<std::vector<uint16_t>> DecodeEtherTypes(ByteView in) {
    std::optional<uint32_t> count = GetU32(in, 0);
    std::optional<uint32_t> offset = GetU32(in, 4);
    // The byte size is computed in 64 bits; in 32 bits a count of 0x80000000 would double to 0 and
    // pass.
    if (!count || !offset || *offset < kEtherTypeListHeaderSize ||
        !InRange(in.size(), *offset, uint64_t{*count} * 2)) {
        return std::nullopt;
    }
    std::vector<uint16_t> types;
    // Reserved only after the range test, so the count is bounded by the size of the input.
    types.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i)
        types.push_back(*GetU16(in, *offset + size_t{i} * 2));
    return types;
}

Bytes EncodeConfigure(const ConfigureRequest& request) {
    return EncodeWords({request.first, request.second, request.third});
}

std::optional<ConfigureRequest> DecodeConfigure(ByteView in) {
    auto words = DecodeThreeWords(in);
    if (!words)
        return std::nullopt;
    return ConfigureRequest{(*words)[0], (*words)[1], (*words)[2]};
}

Bytes EncodeIssueEvent(const IssueEventRequest& request) {
    return EncodeWords({request.eventType, request.reserved1, request.reserved2});
}

std::optional<IssueEventRequest> DecodeIssueEvent(ByteView in) {
    auto words = DecodeThreeWords(in);
    if (!words)
        return std::nullopt;
    return IssueEventRequest{(*words)[0], (*words)[1], (*words)[2]};
}

Bytes EncodeMessage(uint32_t type, ByteView data) {
    Bytes out = EncodeWords({type, static_cast<uint32_t>(data.size()), kMessageHeaderSize});
    PutBytes(out, data);
    return out;
}

std::optional<MessageHeader> DecodeMessageHeader(ByteView in) {
    if (in.size() < kMessageHeaderSize)
        return std::nullopt;
    return MessageHeader{*GetU32(in, 0), *GetU32(in, 4), *GetU32(in, 8)};
}

std::optional<ByteView> MessageData(ByteView in, const MessageHeader& header) {
    // Offsets below 12 are not refused here; the test covers the buffer's bounds alone.
    if (!InRange(in.size(), header.offset, header.length))
        return std::nullopt;
    return in.subspan(header.offset, header.length);
}

Bytes EncodePnpMessage(uint32_t type, std::u16string_view adapterName) {
    return EncodeMessage(type, EncodeAdapterName(adapterName));
}

// The type is not looked at, so a message without data gives an empty name, not null. An odd last
// byte is dropped, unlike in DecodeAdapterName.
std::optional<std::u16string> DecodePnpAdapterName(ByteView message) {
    std::optional<MessageHeader> header = DecodeMessageHeader(message);
    if (!header)
        return std::nullopt;
    std::optional<ByteView> data = MessageData(message, *header);
    if (!data)
        return std::nullopt;
    return GetUtf16(*data);
}

std::optional<AdapterMessage> DecodeAdapterMessage(ByteView read) {
    std::optional<MessageHeader> header = DecodeMessageHeader(read);
    if (!header)
        return std::nullopt;
    std::optional<ByteView> payload = MessageData(read, *header);
    if (!payload)
        return std::nullopt;
    // The type is passed on unchecked, so numbers outside ImdMsgType still decode and are left to
    // the caller.
    return AdapterMessage{header->type, *payload};
}

Bytes EncodeAdapterEvent(uint32_t event, ByteView data) {
    Bytes out = EncodeWords({event, static_cast<uint32_t>(data.size()), kAdapterEventHeaderSize});
    PutBytes(out, data);
    return out;
}

std::optional<AdapterEventRecord> DecodeAdapterEvent(ByteView payload) {
    std::optional<uint32_t> event = GetU32(payload, 0);
    std::optional<uint32_t> length = GetU32(payload, 4);
    std::optional<uint32_t> offset = GetU32(payload, 8);
    // The offset counts from the start of the payload, not of the enclosing message, so a record
    // written by EncodeAdapterEvent has 12 here again.
    if (!event || !length || !offset || !InRange(payload.size(), *offset, *length))
        return std::nullopt;
    return AdapterEventRecord{*event, payload.subspan(*offset, *length)};
}

Bytes EncodeControl(const ControlMessage& control) {
    return EncodeWords({control.code, control.value});
}

// Eight bytes are enough; anything after them is ignored.
std::optional<ControlMessage> DecodeControl(ByteView payload) {
    std::optional<uint32_t> code = GetU32(payload, 0);
    std::optional<uint32_t> value = GetU32(payload, 4);
    if (!code || !value)
        return std::nullopt;
    return ControlMessage{*code, *value};
}

Bytes EncodeTraceText(std::u16string_view text) {
    Bytes out;
    PutUtf16(out, text);
    PutU16(out, 0);
    return out;
}

std::u16string DecodeTraceText(ByteView payload) {
    std::u16string text = GetUtf16(payload);
    text.resize(std::min(text.find(u'\0'), text.size()));
    return text;
}

LlcSnapKind ClassifyLlcSnap(ByteView payload) {
    // The patterns differ in their fifth byte (0x40 against 0x03), so no payload matches both and
    // the order of the tests does not matter.
    if (Matches(payload, kIappPattern))
        return LlcSnapKind::Iapp;
    if (Matches(payload, kVendorLogPattern))
        return LlcSnapKind::VendorLogData;
    return LlcSnapKind::Unknown;
}

}  // namespace driver
