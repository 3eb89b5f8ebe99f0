// The adapter object's scans, scan list and announced Simple Configuration elements.
#include <cstring>

#include "bssid_list_parser.h"
#include "krl_adapter.h"
#include "krl_attr_codec.h"
#include "krl_attr_list_enum.h"
#include "scan_entry.h"
#include "trace_message.h"

namespace {

constexpr DWORD kOidBssidList = 0x0D010217;
constexpr DWORD kOidBssidListScan = 0x0D01011A;
constexpr DWORD kVendorScanOid = 0xFF21000E;
constexpr DWORD kSetupOid = 0xFF240001;
constexpr size_t kBssidListStep = 50;
constexpr size_t kBssidListLimit = 500;
constexpr size_t kBssidRecordGuess = 124;
// The most the adapter offers for the BSS list, whatever length the driver reports it needs.
constexpr size_t kBssidListMaxBytes = size_t{1} << 20;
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
// small, to at most kBssidListMaxBytes; `list` holds only the bytes the driver returned.
HRESULT ReadBssidList(CKrlAdapter* adapter, KrlBytes* list) {
    HRESULT result = E_FAIL;
    DWORD reported = 0;
    for (size_t capacity = kBssidListStep; capacity < kBssidListLimit; capacity += kBssidListStep) {
        const size_t wanted = std::max<size_t>(reported, capacity * kBssidRecordGuess);
        list->assign(std::min(wanted, kBssidListMaxBytes), 0);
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

HRESULT CKrlAdapter::RefreshApScanlist() {
    return RequestScan();
}

HRESULT CKrlAdapter::FillScanList(bool onlyWps, CKrlAttrListEnum* enumerator, bool trace) {
    KrlBytes list;
    const HRESULT result = ReadBssidList(this, &list);
    if (FAILED(result))
        return result;
    CBssidListWalk walk(list.data(), list.size());
    while (const std::optional<BssRecord> bss = walk.Next(onlyWps)) {
        if (ComPtr<IKrlAttrList> entry = BuildScanEntry(*bss, trace))
            enumerator->Add(entry.Get());
    }
    return S_OK;
}

HRESULT CKrlAdapter::GetApScanlist(VARIANT_BOOL bOnlyWpsAps, IKrlAttrListEnum** ppScanlist) {
    if (!ppScanlist)
        return E_INVALIDARG;
    *ppScanlist = nullptr;
    ComPtr<CKrlAttrListEnum> scan_list = CKrlAttrListEnum::Create();
    if (!scan_list)
        return E_OUTOFMEMORY;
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
