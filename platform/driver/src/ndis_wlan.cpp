/*
 * Converts between 802.11 driver records and plain values: SSIDs, capabilities, information
 * elements, counters and status indications. Record encoders append fields in order to a new
 * buffer; the matching decoders read them back at fixed offsets and return nullopt for input that
 * is too short or inconsistent. Information elements are runs of id byte, length byte and data,
 * which one function appends, one validates and one searches.
 */
#include "driver/ndis_wlan.h"

#include <algorithm>

namespace driver {

// The record has a fixed size: a length word, the name, then zero padding. A three-byte name
// stores 3, its bytes, and zeros up to kSsidRecordSize; a name over kSsidMaxLength is cut.
Bytes EncodeSsid(ByteView ssid) {
    size_t length = std::min(ssid.size(), kSsidMaxLength);
    Bytes record;
    PutU32(record, static_cast<uint32_t>(length));
    PutBytes(record, ssid.first(length));
    record.resize(kSsidRecordSize, 0);
    return record;
}

std::optional<Bytes> DecodeSsid(ByteView record) {
    std::optional<uint32_t> length = GetU32(record, 0);
    // The stored length is checked before it is used to slice the record. Bytes beyond
    // kSsidRecordSize are tolerated and ignored.
    if (!length || record.size() < kSsidRecordSize || *length > kSsidMaxLength)
        return std::nullopt;
    ByteView ssid = record.subspan(4, *length);
    return Bytes(ssid.begin(), ssid.end());
}

Bytes EncodeDiagnosticRequest(const DiagnosticRequest& request) {
    Bytes record;
    PutU32(record, Ndis802_11StatusType_VendorDiagnosticRequest);
    PutU32(record, request.request);
    PutU32(record, request.value);
    PutBytes(record, EncodeSsid(request.ssid));
    return record;
}

std::optional<DiagnosticRequest> DecodeDiagnosticRequest(ByteView indication) {
    if (indication.size() < kDiagnosticRequestSize ||
        GetU32(indication, 0) != Ndis802_11StatusType_VendorDiagnosticRequest)
        return std::nullopt;
    const uint32_t request = GetU32(indication, 4).value_or(0);
    // The SSID record follows three 32-bit words: status type at 0, request at 4, value at 8. The
    // size check above must come first, because subspan does not check its offset.
    std::optional<Bytes> ssid = DecodeSsid(indication.subspan(12));
    if (request < kFirstDiagnosticRequest || request > kLastDiagnosticRequest || !ssid)
        return std::nullopt;
    return DiagnosticRequest{request, GetU32(indication, 8).value_or(0), std::move(*ssid)};
}

std::optional<uint32_t> DecodeU32Value(ByteView data) {
    return GetU32(data, 0);
}

std::optional<MacAddress> DecodeMacAddress(ByteView data) {
    if (data.size() < 6)
        return std::nullopt;
    MacAddress mac{};
    std::copy_n(data.begin(), mac.size(), mac.begin());
    return mac;
}

Bytes EncodeCapability(uint32_t pmkids, std::span<const AuthEncryption> pairs) {
    Bytes record;
    // Four header words take 16 bytes and each pair adds two words, so two pairs give a length of
    // 32.
    PutU32(record, static_cast<uint32_t>(16 + 8 * pairs.size()));
    PutU32(record, kCapabilityVersion);
    PutU32(record, pmkids);
    PutU32(record, static_cast<uint32_t>(pairs.size()));
    for (const AuthEncryption& pair : pairs) {
        PutU32(record, pair.authenticationMode);
        PutU32(record, pair.encryptionStatus);
    }
    return record;
}

Bytes EncodeNetworkTypeList(std::span<const uint32_t> types) {
    Bytes record;
    PutU32(record, static_cast<uint32_t>(types.size()));
    for (uint32_t type : types)
        PutU32(record, type);
    return record;
}

Bytes EncodeAnnouncedIes(ByteView elements) {
    Bytes buffer;
    // The total counts the header as well as the elements, while the fourth word counts the
    // elements alone.
    PutU32(buffer, static_cast<uint32_t>(kAnnouncedIesHeaderSize + elements.size()));
    PutU32(buffer, 1);
    PutU32(buffer, 1);
    PutU32(buffer, static_cast<uint32_t>(elements.size()));
    PutBytes(buffer, elements);
    return buffer;
}

std::optional<Bytes> DecodeAnnouncedIes(ByteView buffer) {
    std::optional<uint32_t> total = GetU32(buffer, 0);
    std::optional<uint32_t> first = GetU32(buffer, 4);
    std::optional<uint32_t> second = GetU32(buffer, 8);
    std::optional<uint32_t> length = GetU32(buffer, 12);
    // Both lengths must match the buffer exactly, so trailing bytes are rejected here, unlike in
    // DecodeSsid.
    if (!total || !first || !second || !length || *total != buffer.size() || *first != 1 ||
        *second != 1 || *length != buffer.size() - kAnnouncedIesHeaderSize) {
        return std::nullopt;
    }
    ByteView elements = buffer.subspan(kAnnouncedIesHeaderSize);
    if (!AreWholeElements(elements))
        return std::nullopt;
    return Bytes(elements.begin(), elements.end());
}

// Channels 1 to 13 are 5 MHz apart, so channel 1 gives 2412 and 13 gives 2472. Channel 14 breaks
// that spacing and needs its own case. Channel 36 gives 5180; 0, 15 to 31 and anything above 177
// have no frequency.
std::optional<uint32_t> ChannelFrequencyMhz(uint8_t channel) {
    if (channel >= 1 && channel <= 13)
        return 2407 + 5 * channel;
    if (channel == 14)
        return 2484;
    if (channel >= 32 && channel <= 177)
        return 5000 + 5 * channel;
    return std::nullopt;
}

void PutElement(Bytes& out, uint8_t id, ByteView data) {
    // The length byte and the copied data both use this cut length, so an oversized element is
    // shortened but stays well formed.
    size_t length = std::min(data.size(), kIeMaxData);
    out.push_back(id);
    out.push_back(static_cast<uint8_t>(length));
    PutBytes(out, data.first(length));
}

// Succeeds only if the last element ends exactly at the end of the list. Bytes 0, 3, a, b, c pass
// because the offset reaches 5; without the c they fail. An empty list passes.
bool AreWholeElements(ByteView elements) {
    size_t offset = 0;
    while (offset < elements.size()) {
        if (!InRange(elements.size(), offset, 2))
            return false;
        size_t length = elements[offset + 1];
        if (!InRange(elements.size(), offset + 2, length))
            return false;
        offset += 2 + length;
    }
    return true;
}

// Returns the first match as a view into the caller's bytes, without the id and length, so it must
// not outlive them. An empty prefix matches on id alone. A broken element ends the search, but a
// match ahead of it is still returned.
std::optional<ByteView> FindElement(ByteView elements, uint8_t id, ByteView prefix) {
    size_t offset = 0;
    while (InRange(elements.size(), offset, 2)) {
        size_t length = elements[offset + 1];
        if (!InRange(elements.size(), offset + 2, length))
            return std::nullopt;
        ByteView data = elements.subspan(offset + 2, length);
        if (elements[offset] == id && data.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), data.begin()))
            return data;
        offset += 2 + length;
    }
    return std::nullopt;
}

// The low half goes first, the order DecodeCounter expects.
void PutU64(Bytes& out, uint64_t value) {
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

std::optional<uint64_t> DecodeCounter(ByteView data) {
    std::optional<uint32_t> low = GetU32(data, 0);
    if (!low || (data.size() != 4 && data.size() != 8))
        return std::nullopt;
    // The high word is widened before the shift, which would otherwise overflow 32 bits. Low 2 and
    // high 1 give 4294967298.
    return data.size() == 4 ? *low : *low | uint64_t{GetU32(data, 4).value_or(0)} << 32;
}

Bytes EncodeStatistics(const Statistics& counters) {
    Bytes record;
    PutU32(record, static_cast<uint32_t>(kStatisticsSize));
    PutU32(record, 0);
    for (uint64_t counter : counters)
        PutU64(record, counter);
    return record;
}

std::optional<Statistics> DecodeStatistics(ByteView record) {
    if (record.size() < kStatisticsSize)
        return std::nullopt;
    Statistics counters{};
    // Counters start after the length word and the zero word, so counter 2 is at offset 24. The
    // record's own length word is not consulted.
    for (size_t i = 0; i < kStatisticsCount; ++i)
        counters[i] = DecodeCounter(record.subspan(8 + 8 * i, 8)).value_or(0);
    return counters;
}

Bytes EncodeAuthenticationIndication(const std::array<uint8_t, 6>& bssid, uint32_t flags) {
    Bytes out;
    PutU32(out, Ndis802_11StatusType_Authentication);
    // Counts what follows the status type, including this word: 4 for the length, 6 for the BSSID,
    // 2 of padding and 4 for the flags.
    PutU32(out, 16);
    PutBytes(out, bssid);
    PutU16(out, 0);
    PutU32(out, flags);
    return out;
}

}  // namespace driver
