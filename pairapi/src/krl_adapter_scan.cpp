// The adapter object's scans, scan list and announced Simple Configuration elements.
#include <cstring>

#include "bssid_list_parser.h"
#include "krl_adapter.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_attr_list_enum.h"
#include "trace_message.h"
#include "win32/text.h"

namespace {

constexpr DWORD kOidBssidList = 0x0D010217;
constexpr DWORD kOidBssidListScan = 0x0D01011A;
constexpr DWORD kVendorScanOid = 0xFF21000E;
constexpr DWORD kSetupOid = 0xFF240001;
constexpr size_t kBssidListStep = 50;
constexpr size_t kBssidListLimit = 500;
constexpr size_t kBssidRecordGuess = 124;
constexpr size_t kRateCount = 16;

constexpr DWORD kNetworkTypeDs = 1;
constexpr DWORD kNetworkTypeOfdm5 = 2;
constexpr DWORD kNetworkTypeOfdm24 = 3;

SHORT BandOf(DWORD network_type) {
    if (network_type == kNetworkTypeOfdm5) return KrlRFBand_50GHz;
    if (network_type == kNetworkTypeDs || network_type == kNetworkTypeOfdm24) {
        return KrlRFBand_24GHz;
    }
    return 0;
}

SHORT ChannelOf(SHORT band, DWORD ds_config_khz) {
    const unsigned mhz = ds_config_khz / 1000;
    if (band == KrlRFBand_50GHz) return static_cast<SHORT>((mhz - 5000) / 5);
    if (band == KrlRFBand_24GHz) return static_cast<SHORT>(ChannelFromFrequency(mhz));
    return 0;
}

// The rate bytes up to the first zero; a single 0 when the first is 0.
std::vector<USHORT> RatesOf(const BYTE (&rates)[kRateCount]) {
    std::vector<USHORT> values;
    for (BYTE rate : rates) {
        if (rate == 0) break;
        values.push_back(rate);
    }
    if (values.empty()) values.push_back(0);
    return values;
}

// One scan entry, its items in the scan list's order.
ComPtr<IKrlAttrList> ScanEntryOf(const BssRecord& bss, bool trace) {
    ComPtr<IKrlAttrList> entry;
    if (FAILED(CreateKrlAttrList(entry.Put()))) return entry;
    const std::u16string ssid = AnsiToUtf16(bss.ssid);
    const DWORD authentication = bss.elements.authentication;
    const bool privacy = (bss.privacy & 1) != 0;
    DWORD encryption = bss.elements.encryption;
    if (authentication == 0) encryption = privacy ? KrlEncryptType_WEP : KrlEncryptType_None;
    const SHORT band = BandOf(bss.networkTypeInUse);

    AddTextItem(entry.Get(), KrlAttr_SSID, ssid);
    AddBytesItem(entry.Get(), KrlAttr_MACAddress, bss.macAddress, sizeof(bss.macAddress));
    AddI4Item(entry.Get(), KrlAttr_AuthenticationTypeFlags,
              static_cast<LONG>(authentication ? authentication : DWORD{KrlAuthType_Open}));
    AddI4Item(entry.Get(), KrlAttr_EncryptionTypeFlags, static_cast<LONG>(encryption));
    AddBoolItem(entry.Get(), KrlAttr_PrivacyBitSet, privacy);
    AddI4Item(entry.Get(), KrlAttr_ConnectionType,
              static_cast<LONG>(bss.infrastructureMode != 0 ? KrlConnectionType_ESS : KrlConnectionType_IBSS));
    AddI4Item(entry.Get(), KrlAttr_Rssi, bss.rssi);
    AddUi2ArrayItem(entry.Get(), KrlAttr_SupportedRates, RatesOf(bss.supportedRates));
    AddI2Item(entry.Get(), KrlAttr_RFBand, band);
    AddI2Item(entry.Get(), KrlAttr_APChannel, ChannelOf(band, bss.dsConfigKhz));
    if (!bss.elements.simpleConfig.empty()) {
        TraceMessage(3, u"Scan found AP with WPS ies bssid: %s\n", ssid.c_str());
        ComPtr<IKrlAttrList> nested;
        BytesToAttrList(nested.Put(), bss.elements.simpleConfig.data(),
                        static_cast<DWORD>(bss.elements.simpleConfig.size()));
        if (nested) AddUnknownItem(entry.Get(), KrlAttr_SimpleConfigIEs, nested.Get());
    }
    if (trace) {
        ComBstr text;
        entry->OutputToString(text.Put());
        TraceMessage(3, u"WPS ies in beacon/presponses:\n %s", std::u16string(text.View()).c_str());
    }
    return entry;
}

// The announced-elements buffer: u32 total length, u32 1, u32 1, u32 element length, elements.
KrlBytes AnnouncedElementsBuffer(const KrlBytes& elements) {
    const uint32_t header[] = {static_cast<uint32_t>(16 + elements.size()), 1, 1,
                               static_cast<uint32_t>(elements.size())};
    KrlBytes buffer(sizeof(header));
    std::memcpy(buffer.data(), header, sizeof(header));
    buffer.insert(buffer.end(), elements.begin(), elements.end());
    return buffer;
}

// Reads the BSS list into `list`, growing the buffer while the driver answers that it is too
// small; `list` holds only the bytes the driver returned.
HRESULT ReadBssidList(CKrlAdapter* adapter, KrlBytes* list) {
    HRESULT result = E_FAIL;
    DWORD reported = 0;
    for (size_t capacity = kBssidListStep; capacity < kBssidListLimit;
         capacity += kBssidListStep) {
        list->assign(std::max<size_t>(reported, capacity * kBssidRecordGuess), 0);
        DWORD length = static_cast<DWORD>(list->size());
        result = adapter->GetOid(kOidBssidList, list->data(), &length);
        reported = length;
        if (SUCCEEDED(result)) {
            list->resize(std::min<size_t>(length, list->size()));
            return result;
        }
    }
    list->clear();
    return result;
}

}  // namespace

HRESULT CKrlAdapter::RequestScan() {
    return SetOid(IsVendorDriver() ? kVendorScanOid : kOidBssidListScan, nullptr, 0);
}

HRESULT CKrlAdapter::RefreshApScanlist() { return RequestScan(); }

HRESULT CKrlAdapter::FillScanList(bool onlyWps, CKrlAttrListEnum* enumerator, bool trace) {
    KrlBytes list;
    const HRESULT result = ReadBssidList(this, &list);
    if (FAILED(result)) return result;
    CBssidListWalk walk(list.data(), list.size());
    while (const std::optional<BssRecord> bss = walk.Next(onlyWps)) {
        if (ComPtr<IKrlAttrList> entry = ScanEntryOf(*bss, trace)) enumerator->Add(entry.Get());
    }
    return S_OK;
}

HRESULT CKrlAdapter::GetApScanlist(VARIANT_BOOL bOnlyWpsAps, IKrlAttrListEnum** ppScanlist) {
    if (!ppScanlist) return E_INVALIDARG;
    *ppScanlist = nullptr;
    ComPtr<CKrlAttrListEnum> scan_list = CKrlAttrListEnum::Create();
    if (!scan_list) return E_OUTOFMEMORY;
    const HRESULT result = FillScanList(bOnlyWpsAps == VARIANT_TRUE, scan_list.Get(), true);
    scan_list->QueryInterface(IidOf<IKrlAttrListEnum>, reinterpret_cast<void**>(ppScanlist));
    return result;
}

HRESULT CKrlAdapter::SetScBroadcastIEs(IKrlAttrList* pSimpleConfigIEs) {
    if (!setup_oid_) {
        TraceMessage(3, u"Unsupported driver, simpleconfig IEs not set\n");
        return KrlError_AdapterUnsupported;
    }
    KrlBytes elements;
    if (pSimpleConfigIEs) {
        KrlBytes stream;
        AttrListToBytes(pSimpleConfigIEs, &stream);
        elements = BuildSimpleConfigVendorIes(stream);
    }
    const KrlBytes buffer = AnnouncedElementsBuffer(elements);
    return SetOid(kSetupOid, buffer.data(), static_cast<DWORD>(buffer.size()));
}
