// The adapter object's association, disassociation and driver queries (NDIS 5.1 802.11 OIDs).
#include <algorithm>
#include <cstring>

#include "krl_adapter.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "trace_message.h"
#include "win32/text.h"
#include "win32/thread.h"

namespace {

constexpr DWORD kOidGenMediaConnectStatus = 0x00010114;
constexpr DWORD kOidBssid = 0x0D010101;
constexpr DWORD kOidSsid = 0x0D010102;
constexpr DWORD kOidInfrastructureMode = 0x0D010108;
constexpr DWORD kOidAuthenticationMode = 0x0D010118;
constexpr DWORD kOidEncryptionStatus = 0x0D01011B;
constexpr DWORD kOidCapability = 0x0D010122;
constexpr DWORD kOidNetworkTypesSupported = 0x0D010203;
constexpr DWORD kVendorIdentificationOid = 0xFF00001D;
// The maker's PCI vendor identifier, as its driver answers the identification OID.
constexpr uint16_t kVendorPciId = 0x17EC;

// Connected is 0, the same value AdptIsAssociated starts its status with, so the query's success
// must be tested as well or a failed query would read as connected.
constexpr DWORD kMediaConnected = 0;
constexpr DWORD kInfrastructure = 1;
constexpr size_t kSsidMaxLength = 32;
// Room for the 4-byte count and (508 - 4) / 4 = 126 network types.
constexpr size_t kNetworkTypesBufferSize = 508;
// After the 16 bytes before the pairs, (524 - 16) / 8 leaves room for 63 whole pairs.
constexpr size_t kCapabilityBufferSize = 524;
constexpr size_t kCapabilityCountOffset = 12;
constexpr size_t kCapabilityPairsOffset = 16;
constexpr int kDisassociatePolls = 10;
constexpr DWORD kDisassociatePollMs = 200;

// NDIS authentication modes and encryption statuses.
constexpr DWORD kAuthOpen = 0;
constexpr DWORD kAuthShared = 1;
constexpr DWORD kAuthWpa = 3;
constexpr DWORD kAuthWpaPsk = 4;
constexpr DWORD kAuthWpa2 = 6;
constexpr DWORD kAuthWpa2Psk = 7;
constexpr DWORD kEncryptWep = 0;
constexpr DWORD kEncryptDisabled = 1;
constexpr DWORD kEncryptTkip = 4;
constexpr DWORD kEncryptAes = 6;

struct NdisName {
    DWORD value;
    const char16_t* name;
};
constexpr NdisName kAuthNames[] = {
    {kAuthWpa2, u"Ndis802_11AuthModeWPA2"},     {kAuthWpa2Psk, u"Ndis802_11AuthModeWPA2PSK"},
    {kAuthWpa, u"Ndis802_11AuthModeWPA"},       {kAuthWpaPsk, u"Ndis802_11AuthModeWPAPSK"},
    {kAuthShared, u"Ndis802_11AuthModeShared"}, {kAuthOpen, u"Ndis802_11AuthModeOpen"},
};
constexpr NdisName kEncryptNames[] = {
    {kEncryptDisabled, u"Ndis802_11EncryptionDisabled"},
    {kEncryptWep, u"Ndis802_11Encryption1Enabled"},
    {kEncryptTkip, u"Ndis802_11Encryption2Enabled"},
    {kEncryptAes, u"Ndis802_11Encryption3Enabled"},
};

// The array's size is deduced from the argument. An unknown value gives an empty text, not null,
// so the result can go straight into a %s trace.
template <size_t N>
const char16_t* NameOf(const NdisName (&names)[N], DWORD value) {
    for (const NdisName& entry : names) {
        if (entry.value == value)
            return entry.name;
    }
    return u"";
}

// The legacy association table: the first row whose masks both meet the access point's flags.
struct LegacyRow {
    DWORD authentication_mask;
    DWORD encryption_mask;
    DWORD mode;
    DWORD status;
};
// The order of the rows is the preference when an access point offers several ways. WPA2PSK and
// WPAPSK with both ciphers picks the first row, WPA2PSK with AES. WPAPSK alone with both ciphers
// picks TKIP, because that row stands before the AES one. WPA2 with TKIP alone matches no row.
constexpr LegacyRow kLegacyAssociation[] = {
    {KrlAuthType_WPA2PSK, KrlEncryptType_AES, kAuthWpa2Psk, kEncryptAes},
    {KrlAuthType_WPA2PSK, KrlEncryptType_TKIP, kAuthWpa2Psk, kEncryptTkip},
    {KrlAuthType_WPAPSK, KrlEncryptType_TKIP, kAuthWpaPsk, kEncryptTkip},
    {KrlAuthType_WPAPSK, KrlEncryptType_AES, kAuthWpaPsk, kEncryptAes},
    {KrlAuthType_WPA2, KrlEncryptType_AES, kAuthWpa2, kEncryptAes},
    {KrlAuthType_WPA, KrlEncryptType_TKIP, kAuthWpa, kEncryptTkip},
    {KrlAuthType_Open, KrlEncryptType_None, kAuthOpen, kEncryptDisabled},
    {KrlAuthType_Shared, KrlEncryptType_None, kAuthShared, kEncryptDisabled},
};

// A mode outside the list gives 0, so ORing the result into the capability bits adds nothing.
DWORD ToKrlAuthFlag(DWORD mode) {
    switch (mode) {
    case kAuthWpa2:
        return KrlAuthType_WPA2;
    case kAuthWpa2Psk:
        return KrlAuthType_WPA2PSK;
    case kAuthWpa:
        return KrlAuthType_WPA;
    case kAuthWpaPsk:
        return KrlAuthType_WPAPSK;
    case kAuthShared:
        return KrlAuthType_Shared;
    case kAuthOpen:
        return KrlAuthType_Open;
    default:
        return 0;
    }
}

// Each stronger status includes the weaker ones.
DWORD ToKrlEncryptFlags(DWORD status) {
    // The values are cumulative bit sets: 1, then 1 + 2 = 3, then 3 + 4 = 7, then 7 + 8 = 15. An
    // unknown status adds no bits.
    switch (status) {
    case kEncryptDisabled:
        return 1;
    case kEncryptWep:
        return 3;
    case kEncryptTkip:
        return 7;
    case kEncryptAes:
        return 15;
    default:
        return 0;
    }
}

// Copying the bytes allows reads at addresses that are not aligned for a 32-bit value. The caller
// must make sure that four bytes are there.
uint32_t ReadU32(const BYTE* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// NDIS_802_11_SSID of at most 32 bytes of `ssid`, zero-padded.
KrlBytes SsidRecord(const std::string& ssid) {
    // A longer text is cut: 40 bytes give a length of 32. The record is 36 bytes whatever the
    // text, and the unused tail stays zero.
    const uint32_t length = static_cast<uint32_t>(std::min(ssid.size(), kSsidMaxLength));
    KrlBytes record(4 + kSsidMaxLength, 0);
    std::memcpy(record.data(), &length, sizeof(length));
    std::memcpy(record.data() + 4, ssid.data(), length);
    return record;
}

}  // namespace

// ---- Driver queries ----

bool CKrlAdapter::AdptIsAssociated() {
    DWORD status = 0;
    DWORD length = sizeof(status);
    // A failed query, including one made without a link, counts as not associated.
    const bool associated =
        SUCCEEDED(GetOid(kOidGenMediaConnectStatus, &status, &length)) && status == kMediaConnected;
    TraceMessage(3, u"AdptIsAssociated returning %i\n", associated ? 1 : 0);
    return associated;
}

bool CKrlAdapter::IsVendorDriver() {
    // The buffer starts zeroed, so bytes that a short answer leaves unwritten cannot match the
    // identifier by chance. The first two bytes are read low byte first: 0xEC, 0x17 gives 0x17EC.
    BYTE answer[32] = {};
    DWORD length = sizeof(answer);
    if (SUCCEEDED(GetOid(kVendorIdentificationOid, answer, &length)) &&
        (answer[0] | answer[1] << 8) == kVendorPciId) {
        TraceMessage(3, u"Detected an Veltrix driver\n");
        return true;
    }
    TraceMessage(3, u"Veltrix driver not detected\n");
    return false;
}

bool CKrlAdapter::GetSsid(std::u16string* ssid) {
    BYTE record[4 + kSsidMaxLength] = {};
    DWORD length = sizeof(record);
    if (FAILED(GetOid(kOidSsid, record, &length)))
        return false;
    // The length comes from the driver and is capped at 32, so the text cannot run past the
    // record. `ssid` is changed only on success.
    const size_t count = std::min<size_t>(ReadU32(record), kSsidMaxLength);
    *ssid = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(record + 4), count));
    return true;
}

bool CKrlAdapter::GetBssid(BYTE* bssid) {
    // The driver is told that there is room for 6 bytes, so `bssid` must point to at least that
    // many.
    DWORD length = 6;
    return SUCCEEDED(GetOid(kOidBssid, bssid, &length));
}

// Adds bits to what the caller passes in, so the caller chooses the base values. Bands come from
// the network type list. Authentication and encryption come from the capability list or, when the
// driver refuses that query, from trying settings one by one.
void CKrlAdapter::QueryDriverCapabilities(DWORD* authentication, DWORD* encryption, DWORD* bands) {
    KrlBytes types(kNetworkTypesBufferSize, 0);
    DWORD length = static_cast<DWORD>(types.size());
    if (SUCCEEDED(GetOid(kOidNetworkTypesSupported, types.data(), &length))) {
        const size_t held = std::min<size_t>(length, types.size());
        // The driver's count is trusted only as far as its data reaches: a count of 5 in a 12-byte
        // answer gives min(5, (12 - 4) / 4) = 2. Fewer than 4 bytes hold no count at all.
        const size_t count =
            held >= 4 ? std::min<size_t>(ReadU32(types.data()), (held - 4) / 4) : 0;
        for (size_t index = 0; index < count; ++index) {
            const DWORD type = ReadU32(types.data() + 4 + index * 4);
            if (type == 2)
                *bands |= KrlRFBand_50GHz;
            if (type == 1 || type == 3)
                *bands |= KrlRFBand_24GHz;
        }
    }

    KrlBytes capability(kCapabilityBufferSize, 0);
    length = static_cast<DWORD>(capability.size());
    if (SUCCEEDED(GetOid(kOidCapability, capability.data(), &length))) {
        const size_t held = std::min<size_t>(length, capability.size());
        // The same bound applies to the 8-byte pairs: an answer of 40 bytes holds at most (40 -
        // 16) / 8 = 3.
        const size_t count =
            held >= kCapabilityPairsOffset
                ? std::min<size_t>(ReadU32(capability.data() + kCapabilityCountOffset),
                                   (held - kCapabilityPairsOffset) / 8)
                : 0;
        for (size_t index = 0; index < count; ++index) {
            // Each pair is an authentication mode followed by the encryption status that goes with
            // it; the bits of all pairs are merged, so the pairing itself is lost.
            const BYTE* pair = capability.data() + kCapabilityPairsOffset + index * 8;
            *authentication |= ToKrlAuthFlag(ReadU32(pair));
            *encryption |= ToKrlEncryptFlags(ReadU32(pair + 4));
        }
        // A successful query ends the work here, even with no pairs in it, so the driver's current
        // settings are not touched.
        return;
    }

    // No capability list: probe what the driver accepts, then put its settings back.
    DWORD old_mode = 0, old_status = 0;
    DWORD mode_length = sizeof(old_mode), status_length = sizeof(old_status);
    // The current settings must be read before the first trial, because each accepted trial
    // overwrites them.
    GetOid(kOidAuthenticationMode, &old_mode, &mode_length);
    GetOid(kOidEncryptionStatus, &old_status, &status_length);
    // Acceptance by the driver is the test: a mode counts as supported when setting it succeeds.
    // Open is not tried.
    for (DWORD mode : {kAuthShared, kAuthWpa, kAuthWpaPsk, kAuthWpa2, kAuthWpa2Psk}) {
        if (SUCCEEDED(SetOid(kOidAuthenticationMode, &mode, sizeof(mode)))) {
            *authentication |= ToKrlAuthFlag(mode);
        }
    }
    for (DWORD status : {kEncryptAes, kEncryptWep, kEncryptTkip}) {
        if (SUCCEEDED(SetOid(kOidEncryptionStatus, &status, sizeof(status)))) {
            *encryption = ToKrlEncryptFlags(status);
            // The flags of a status include the weaker ones, so a driver that accepts AES already
            // gets 15 and needs no further trial.
            break;
        }
    }
    SetOid(kOidAuthenticationMode, &old_mode, sizeof(old_mode));
    SetOid(kOidEncryptionStatus, &old_status, sizeof(old_status));
}

// The driver is asked on the first call only; later calls build a new list from the stored values.
// The lock is held during that first query, so a concurrent caller waits for its result and does
// not start a second one.
HRESULT CKrlAdapter::GetCapabilities(IKrlAttrList** ppAdapterCaps) {
    if (!ppAdapterCaps)
        return E_POINTER;
    *ppAdapterCaps = nullptr;
    ComPtr<IKrlAttrList> caps;
    const HRESULT created = CreateKrlAttrList(caps.Put());
    if (FAILED(created))
        return created;
    std::lock_guard guard(capabilities_lock_);
    const bool first = !capabilities_known_;
    if (first) {
        // QueryDriverCapabilities only adds bits in its main path, so the fields need their base
        // values first: 1, 1 and no band.
        authentication_caps_ = 1;
        encryption_caps_ = 1;
        band_caps_ = 0;
        QueryDriverCapabilities(&authentication_caps_, &encryption_caps_, &band_caps_);
    }
    // The flags leave as 16-bit numbers, so a bit above the lowest 16 would be lost in the cast.
    AddI2Item(caps.Get(), KrlAttr_RFBand, static_cast<SHORT>(band_caps_));
    AddI2Item(caps.Get(), KrlAttr_AuthenticationTypeFlags,
              static_cast<SHORT>(authentication_caps_));
    AddI2Item(caps.Get(), KrlAttr_EncryptionTypeFlags, static_cast<SHORT>(encryption_caps_));
    if (first)
        TraceAttrList(3, u"Adapter Capabilities:\n %s", caps.Get());
    // The values are kept for the object's life, whatever the driver answered.
    capabilities_known_ = true;
    *ppAdapterCaps = caps.Detach();
    return S_OK;
}

HRESULT CKrlAdapter::GetConnectionInfo(IKrlAttrList** ppConnectionInfo) {
    if (!ppConnectionInfo)
        return E_POINTER;
    *ppConnectionInfo = nullptr;
    // The list is made before the connection is checked, so with KrlError_NotConnected the caller
    // still receives an empty list and has to release it.
    const HRESULT created = CreateKrlAttrList(ppConnectionInfo);
    if (FAILED(created))
        return created;
    if (!AdptIsAssociated())
        return KrlError_NotConnected;
    std::u16string ssid;
    // An item the driver refuses to give is left out and the call still succeeds, so callers must
    // allow for a missing SSID or address.
    if (GetSsid(&ssid))
        AddTextItem(*ppConnectionInfo, KrlAttr_SSID, ssid);
    BYTE bssid[6] = {};
    if (GetBssid(bssid))
        AddBytesItem(*ppConnectionInfo, KrlAttr_MACAddress, bssid, sizeof(bssid));
    return S_OK;
}

HRESULT CKrlAdapter::IsAssociated(VARIANT_BOOL* pbAssociated) {
    if (!pbAssociated)
        return E_POINTER;
    *pbAssociated = AdptIsAssociated() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- Association ----

HRESULT CKrlAdapter::Associate(IKrlAttrList* pApScanInfo) {
    TraceMessage(5, u"CKrlAdapter::Associate Entering...\n");
    ComPtr<IKrlAttrList> caps;
    // Called for its side effect: it fills the capability fields read further down. The list
    // itself is not used.
    GetCapabilities(caps.Put());
    std::u16string ssid;
    DWORD authentication = 0, encryption = 0;
    KrlBytes bssid;
    if (pApScanInfo) {
        ssid = TextItem(pApScanInfo, KrlAttr_SSID);
        authentication = NumberItem(pApScanInfo, KrlAttr_AuthenticationTypeFlags);
        encryption = NumberItem(pApScanInfo, KrlAttr_EncryptionTypeFlags);
        bssid = BytesItem(pApScanInfo, KrlAttr_MACAddress);
    }
    // A null scan entry also ends here, since it leaves both values empty. The size check matters
    // because StartAssociation passes 6 bytes from this pointer.
    if (ssid.empty() || bssid.size() != 6) {
        TraceMessage(1, u"Missing attributes for CKrlAdapter::Associate\n");
        return KrlError_Failure;
    }
    TraceMessage(3, u"CKrlAdapter::StartAssociation() Trying to associate with SSID:'%s'\n",
                 ssid.c_str());
    DWORD adapter_authentication = 0, adapter_encryption = 0;
    {
        // The values are copied so that the lock is free again before the driver requests of the
        // association begin.
        std::lock_guard guard(capabilities_lock_);
        adapter_authentication = authentication_caps_;
        adapter_encryption = encryption_caps_;
    }
    // Only what both sides support is passed on: encryption flags 12 from the entry and 7 from the
    // adapter leave 4, so the TKIP rows can match and the AES rows cannot.
    const HRESULT result =
        StartAssociation(authentication & adapter_authentication, encryption & adapter_encryption,
                         bssid.data(), ssid, pApScanInfo);
    TraceMessage(5, u"AdapterAssociate returning %s\n",
                 SUCCEEDED(result) ? u"Success" : u"Failure");
    return SUCCEEDED(result) ? S_OK : KrlError_Failure;
}

HRESULT CKrlAdapter::StartAssociation(DWORD authentication, DWORD encryption, const BYTE* bssid,
                                      const std::u16string& ssid, IKrlAttrList* entry) {
    const DWORD infrastructure = kInfrastructure;
    if (FAILED(SetOid(kOidInfrastructureMode, &infrastructure, sizeof(infrastructure)))) {
        TraceMessage(2,
                     u"CKrlAdapter::StartAssociation returning FAILURE because setting OID for "
                     u"OID_802_11_INFRASTRUCTURE_MODE failed\n");
        return KrlError_Failure;
    }
    // Open without encryption is the starting choice. It also stands when no row of the legacy
    // table matches.
    DWORD mode = kAuthOpen;
    DWORD status = kEncryptDisabled;
    // The two flag arguments are used only in this branch; without legacy association the entry's
    // privacy bit alone decides the encryption status.
    if (IsLegacyAssociate()) {
        const auto row = std::find_if(std::begin(kLegacyAssociation), std::end(kLegacyAssociation),
                                      [&](const LegacyRow& candidate) {
                                          return (candidate.authentication_mask & authentication) &&
                                                 (candidate.encryption_mask & encryption);
                                      });
        if (row != std::end(kLegacyAssociation)) {
            mode = row->mode;
            status = row->status;
        }
    } else if (entry && TrueItem(entry, KrlAttr_PrivacyBitSet)) {
        status = kEncryptWep;  // an access point that requires privacy accepts the open association
    }
    TraceMessage(3, u"Associating with Ndis auth mode: %s, Encrypt Mode: %s\n",
                 NameOf(kAuthNames, mode), NameOf(kEncryptNames, status));
    if (FAILED(SetOid(kOidAuthenticationMode, &mode, sizeof(mode)))) {
        TraceMessage(2,
                     u"CKrlAdapter::StartAssociation returning FAILURE because setting OID for "
                     u"OID_802_11_AUTHENTICATION_MODE failed\n");
        return KrlError_Failure;
    }
    if (FAILED(SetOid(kOidEncryptionStatus, &status, sizeof(status)))) {
        TraceMessage(2,
                     u"CKrlAdapter::StartAssociation returning FAILURE because setting OID for "
                     u"OID_802_11_ENCRYPTION_STATUS failed\n");
        return KrlError_Failure;
    }
    if (FAILED(SetOid(kOidBssid, bssid, 6))) {
        TraceMessage(2, u"CKrlAdapter::StartAssociation set BSSID failed\n");
        return KrlError_Failure;
    }
    // SsidLength counts the SSID's characters; the record holds its ANSI text.
    KrlBytes record = SsidRecord(Utf16ToAnsi(ssid));
    const uint32_t characters = static_cast<uint32_t>(std::min(ssid.size(), kSsidMaxLength));
    std::memcpy(record.data(), &characters, sizeof(characters));
    if (FAILED(SetOid(kOidSsid, record.data(), static_cast<DWORD>(record.size())))) {
        TraceMessage(2,
                     u"CKrlAdapter::StartAssociation returning FAILURE because setting "
                     u"OID_802_11_SSID failed\n");
        return KrlError_Failure;
    }
    return S_OK;
}

HRESULT CKrlAdapter::AdptDisassociate() {
    const BYTE broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The results of both settings are ignored, because the polling below judges success by the
    // state of the medium.
    SetOid(kOidBssid, broadcast, sizeof(broadcast));
    // A name no network uses: SsidLength 32, bytes 0x00 to 0x1F.
    KrlBytes record(4 + kSsidMaxLength);
    const uint32_t length = kSsidMaxLength;
    std::memcpy(record.data(), &length, sizeof(length));
    for (size_t index = 0; index < kSsidMaxLength; ++index)
        record[4 + index] = static_cast<BYTE>(index);
    SetOid(kOidSsid, record.data(), static_cast<DWORD>(record.size()));

    // The first check comes at once and there is no wait after the last, so ten checks sleep nine
    // times: 9 * 200 = 1800 ms at most, besides the time the driver takes to answer.
    for (int poll = 1; poll <= kDisassociatePolls; ++poll) {
        if (!AdptIsAssociated())
            return S_OK;
        if (poll < kDisassociatePolls)
            Sleep(kDisassociatePollMs);
    }
    TraceMessage(1, u"AdptDisassociate didn't cause disassociate\n");
    // S_OK is returned after a timeout too, so a caller that must know the outcome has to ask
    // IsAssociated.
    return S_OK;
}

HRESULT CKrlAdapter::Disassociate() {
    // Goes through the virtual method, so an override of AdptDisassociate also changes what
    // clients get from this call.
    return AdptDisassociate();
}
