/*
 * Turns the raw BSS list into BssRecord values, reads security and Simple Configuration data from
 * information elements, and writes Simple Configuration data back out as vendor elements.
 * CBssidListWalk::Next pulls records through ReadRecord, which checks the lengths, copies the
 * fixed fields and passes the variable tail to ParseInformationElements. That loop frames the
 * elements and hands RSN and vendor ones to their parsers, which add to one shared ParsedElements,
 * so several elements of a BSS combine. The walk borrows the list buffer, which must outlive it,
 * and its cursor only moves forward, so a second pass needs a new object.
 */
#include "bssid_list_parser.h"

#include <algorithm>
#include <cstring>

#include "pairapi/krl_enums.h"
#include "trace_message.h"

namespace {

constexpr BYTE kIdRsn = 0x30;
constexpr BYTE kIdVendor = 0xDD;
constexpr BYTE kWpaOui[3] = {0x00, 0x50, 0xF2};
constexpr BYTE kRsnOui[3] = {0x00, 0x0F, 0xAC};
constexpr BYTE kWpaHeader[6] = {0x00, 0x50, 0xF2, 0x01, 0x01, 0x00};  // OUI, type 1, version 1
constexpr BYTE kSimpleConfigType = 0x04;
constexpr size_t kSuiteBytes = 4;
constexpr size_t kCountBytes = 2;
// 6 + 4 + 2 = 12, the offset of the first pairwise suite: header, group cipher and count come
// before it. ParseWpa steps back two bytes from here to reach the count at 10.
constexpr size_t kWpaSuitesOffset = sizeof(kWpaHeader) + kSuiteBytes + kCountBytes;
// With the four bytes of OUI and type this makes 254, which still fits the element's one-byte
// length.
constexpr size_t kMaxSimpleConfigChunk = 250;

// Suite type -> flag, for the suites of one organisation.
struct SuiteFlag {
    BYTE type;
    DWORD flag;
};

constexpr SuiteFlag kWpaCiphers[] = {
    {0, KrlEncryptType_None}, {1, KrlEncryptType_WEP}, {2, KrlEncryptType_TKIP},
    {4, KrlEncryptType_AES},  {5, KrlEncryptType_WEP},
};
constexpr SuiteFlag kWpaKeyManagement[] = {
    {1, KrlAuthType_WPA},
    {2, KrlAuthType_WPAPSK},
    {0, KrlAuthType_Open},
};
// Type 0 is absent because ParseRsn replaces it with the group cipher before the lookup.
constexpr SuiteFlag kRsnCiphers[] = {
    {1, KrlEncryptType_WEP},
    {2, KrlEncryptType_TKIP},
    {4, KrlEncryptType_AES},
    {5, KrlEncryptType_WEP},
};
constexpr SuiteFlag kRsnKeyManagement[] = {
    {1, KrlAuthType_WPA2},
    {2, KrlAuthType_WPA2PSK},
};

// Needs four readable bytes at suite: three of OUI, then the type. A foreign OUI or unlisted type
// gives 0, which changes nothing when the caller ORs it in.
template <size_t N>
DWORD FlagOf(const BYTE* suite, const BYTE (&oui)[3], const SuiteFlag (&map)[N]) {
    if (std::memcmp(suite, oui, sizeof(oui)) != 0)
        return 0;
    for (const SuiteFlag& entry : map) {
        if (entry.type == suite[3])
            return entry.flag;
    }
    return 0;
}

uint16_t ReadU16(const BYTE* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ReadU32(const BYTE* bytes) {
    // The bytes are widened before shifting because they would otherwise promote to signed int,
    // and a top byte of 0x80 or more would reach the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A suite list {u16 count, count suites} at `offset` of an element's data.
struct SuiteList {
    size_t count = 0;  // the count the element states
    size_t held = 0;   // the suites the element holds whole
    // Points into the element's data and owns nothing; null when the count did not fit.
    const BYTE* suites = nullptr;
    size_t end = 0;        // the offset after the stated suites (or the data's end)
    bool present = false;  // the count itself fits
};

// Reports both the stated and the whole suites, so each caller picks its own policy on overruns.
// With length 15, offset 6 and a count of 3, room is 7, held is 1 and end is clamped to 15.
SuiteList ReadSuiteList(const BYTE* data, size_t length, size_t offset) {
    SuiteList list;
    if (offset + kCountBytes > length)
        return list;
    list.present = true;
    list.count = ReadU16(data + offset);
    list.suites = data + offset + kCountBytes;
    // Cannot wrap, since the count was just shown to fit.
    const size_t room = length - offset - kCountBytes;
    list.held = std::min(list.count, room / kSuiteBytes);
    list.end = std::min(length, offset + kCountBytes + list.count * kSuiteBytes);
    return list;
}

// RSN: version, group cipher, pairwise suites (an overrun ignores the element), key management
// suites (an overrun ignores them).
void ParseRsn(const BYTE* data, size_t length, ParsedElements* out) {
    // The count sits at offset 6, after the version and group cipher. Its presence also proves
    // that the group suite read below lies inside the element.
    const SuiteList pairwise = ReadSuiteList(data, length, 2 + kSuiteBytes);
    if (!pairwise.present)
        return;
    if (pairwise.held < pairwise.count) {
        TraceMessage(1, u"RSN pairwise cipher IE overrun: %i\n", static_cast<int>(pairwise.count));
        return;
    }
    const BYTE* group = data + 2;
    for (size_t index = 0; index < pairwise.count; ++index) {
        const BYTE* suite = pairwise.suites + index * kSuiteBytes;
        // Suite type 0 under the RSN OUI means "use the group cipher", so the group suite is
        // looked up in its place.
        const bool use_group = std::memcmp(suite, kRsnOui, sizeof(kRsnOui)) == 0 && suite[3] == 0;
        out->encryption |= FlagOf(use_group ? group : suite, kRsnOui, kRsnCiphers);
    }
    // An element may end right after its pairwise suites; that is no overrun and is not traced.
    if (pairwise.end >= length)
        return;
    const SuiteList keys = ReadSuiteList(data, length, pairwise.end);
    if (!keys.present || keys.held < keys.count) {
        TraceMessage(1, u"RSN auth element IE overrun: %i\n", static_cast<int>(keys.count));
        // The encryption bits gathered above stay set; only key management is dropped.
        return;
    }
    for (size_t index = 0; index < keys.count; ++index) {
        out->authentication |=
            FlagOf(keys.suites + index * kSuiteBytes, kRsnOui, kRsnKeyManagement);
    }
}

// WPA (vendor element, version 1): suites are read as far as the element holds them.
void ParseWpa(const BYTE* data, size_t length, ParsedElements* out) {
    const SuiteList pairwise = ReadSuiteList(data, length, kWpaSuitesOffset - kCountBytes);
    if (!pairwise.present)
        return;
    for (size_t index = 0; index < pairwise.held; ++index) {
        out->encryption |= FlagOf(pairwise.suites + index * kSuiteBytes, kWpaOui, kWpaCiphers);
    }
    // After a cut-off pairwise list there is no known place where the key management list would
    // start.
    if (pairwise.held < pairwise.count || pairwise.end >= length)
        return;
    const SuiteList keys = ReadSuiteList(data, length, pairwise.end);
    // No test of present is needed: held is 0 when the count did not fit.
    for (size_t index = 0; index < keys.held; ++index) {
        out->authentication |=
            FlagOf(keys.suites + index * kSuiteBytes, kWpaOui, kWpaKeyManagement);
    }
}

void ParseVendor(const BYTE* data, size_t length, ParsedElements* out) {
    if (IsSimpleConfigIe(data, length)) {
        // Drops the OUI and type and appends the rest, so a stream split over several elements is
        // joined again in element order. An element of exactly four bytes adds nothing.
        out->simpleConfig.insert(out->simpleConfig.end(), data + 4, data + length);
    } else if (length > 5 && std::memcmp(data, kWpaHeader, sizeof(kWpaHeader)) == 0) {
        ParseWpa(data, length, out);
    }
}

}  // namespace

bool IsSimpleConfigIe(const BYTE* data, size_t length) {
    return length >= 4 && std::memcmp(data, kWpaOui, sizeof(kWpaOui)) == 0 &&
           data[3] == kSimpleConfigType;
}

ParsedElements ParseInformationElements(const BYTE* elements, size_t length) {
    ParsedElements parsed;
    size_t offset = 0;
    while (offset + 2 <= length) {
        const BYTE id = elements[offset];
        const size_t size = elements[offset + 1];
        const BYTE* data = elements + offset + 2;
        // The loop condition keeps this subtraction from wrapping. Elements parsed before the
        // misfit keep their results.
        if (size > length - offset - 2)
            break;
        if (id == kIdRsn)
            ParseRsn(data, size, &parsed);
        if (id == kIdVendor)
            ParseVendor(data, size, &parsed);
        offset += 2 + size;
    }
    return parsed;
}

unsigned ChannelFromFrequency(unsigned mhz) {
    // Channel 14 lies off the 5 MHz grid, where the formula below would give 15, so it is tested
    // first. On the grid, 2437 gives (2437 - 2407) / 5 = 6.
    if (mhz == 2484)
        return 14;
    if (mhz < 2484)
        return (mhz - 2407) / 5;
    if (mhz >= 4900 && mhz <= 4980)
        return 256 - (5000 - mhz) / 5;
    return (mhz - 2512) / 20 + 15;
}

std::vector<BYTE> BuildSimpleConfigVendorIes(const std::vector<BYTE>& stream) {
    std::vector<BYTE> elements;
    size_t offset = 0;
    // The body runs before the test so that an empty stream still yields one element. A stream of
    // 600 bytes gives chunks of 250, 250 and 100, with length bytes 254, 254 and 104.
    do {
        const size_t count = std::min(stream.size() - offset, kMaxSimpleConfigChunk);
        const BYTE header[] = {kIdVendor,  static_cast<BYTE>(count + 4),
                               kWpaOui[0], kWpaOui[1],
                               kWpaOui[2], kSimpleConfigType};
        elements.insert(elements.end(), std::begin(header), std::end(header));
        elements.insert(elements.end(), stream.begin() + static_cast<ptrdiff_t>(offset),
                        stream.begin() + static_cast<ptrdiff_t>(offset + count));
        offset += count;
    } while (offset < stream.size());
    return elements;
}

// ---- The BSS list ----

namespace {

constexpr size_t kListHeaderSize = 4;
// Offsets within an NDIS_WLAN_BSSID_EX record.
constexpr size_t kMacOffset = 4;
constexpr size_t kSsidLengthOffset = 12;
constexpr size_t kSsidOffset = 16;
constexpr size_t kSsidMaxLength = 32;
constexpr size_t kPrivacyOffset = 48;
constexpr size_t kRssiOffset = 52;
constexpr size_t kNetworkTypeOffset = 56;
constexpr size_t kDsConfigOffset = 72;
constexpr size_t kInfrastructureOffset = 92;
constexpr size_t kRatesOffset = 96;
constexpr size_t kIeLengthOffset = 112;
// Elements begin here, right after the IELength field at 112.
constexpr size_t kFixedSize = 116;
// Timestamp (8), beacon interval (2) and capabilities (2) precede the first element and are
// counted in IELength.
constexpr size_t kBeaconFixedFields = 12;

}  // namespace

// A list shorter than its count field gets a count of 0, so Next returns none without reading it.
CBssidListWalk::CBssidListWalk(const BYTE* list, size_t size)
    : list_(list),
      size_(size),
      cursor_(kListHeaderSize),
      count_(size >= kListHeaderSize ? ReadU32(list) : 0) {}

std::optional<BssRecord> CBssidListWalk::ReadRecord() {
    // The whole fixed part must be present before Length and IELength are read. The first test
    // keeps the subtraction from wrapping.
    if (cursor_ > size_ || size_ - cursor_ < kFixedSize)
        return std::nullopt;
    const BYTE* record = list_ + cursor_;
    const uint32_t length = ReadU32(record);
    const uint32_t ie_length = ReadU32(record + kIeLengthOffset);
    // The order matters: length is known to be at least 116 before 116 is subtracted from it.
    if (length < kFixedSize || length > size_ - cursor_ || ie_length > length - kFixedSize) {
        return std::nullopt;
    }
    BssRecord bss;
    std::memcpy(bss.macAddress, record + kMacOffset, sizeof(bss.macAddress));
    const size_t ssid_length =
        std::min<size_t>(ReadU32(record + kSsidLengthOffset), kSsidMaxLength);
    bss.ssid.assign(reinterpret_cast<const char*>(record + kSsidOffset), ssid_length);
    bss.privacy = ReadU32(record + kPrivacyOffset);
    // The field is a signed dBm value: 0xFFFFFFC4 becomes -60.
    bss.rssi = static_cast<LONG>(ReadU32(record + kRssiOffset));
    bss.networkTypeInUse = ReadU32(record + kNetworkTypeOffset);
    bss.dsConfigKhz = ReadU32(record + kDsConfigOffset);
    bss.infrastructureMode = ReadU32(record + kInfrastructureOffset);
    std::memcpy(bss.supportedRates, record + kRatesOffset, sizeof(bss.supportedRates));
    // An IELength of 12 or less leaves the elements empty and keeps the subtraction below from
    // wrapping; the record itself is still returned.
    if (ie_length > kBeaconFixedFields) {
        bss.elements = ParseInformationElements(record + kFixedSize + kBeaconFixedFields,
                                                ie_length - kBeaconFixedFields);
    }
    // Steps by the stated Length, not by the bytes used, so padding after the elements is skipped.
    // At least 116 bytes are consumed each time, and a rejected record leaves the cursor alone.
    cursor_ += length;
    return bss;
}

std::optional<BssRecord> CBssidListWalk::Next(bool onlyWps) {
    while (index_ < count_) {
        std::optional<BssRecord> bss = ReadRecord();
        if (!bss) {
            // Using up the index makes later calls return none as well.
            index_ = count_;  // the rest of the list cannot be trusted
            break;
        }
        // Counted before the filters, so skipped records also use up the stated item count.
        ++index_;
        if (bss->infrastructureMode == 0)
            continue;  // independent networks
        if (onlyWps && bss->elements.simpleConfig.empty())
            continue;
        return bss;
    }
    return std::nullopt;
}
