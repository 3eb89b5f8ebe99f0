/*
 * Turns one stored adapter record into automation properties. The three plain texts share GetText,
 * while the other getters convert their value themselves. Outputs are reset before the record is
 * looked at; a missing record then gives S_OK with an empty value for texts and address, but
 * E_FAIL for device type and NDIS version. Exceptions become an HRESULT in the getters, so that
 * none crosses the COM boundary.
 */
#include "krl_adapter_info.h"

#include <string_view>

#include "krl_attr_codec.h"
#include "win32/exception_result.h"

CKrlAdapterInfo* CKrlAdapterInfo::FromInterface(IUnknown* info) {
    return ImplementationOf<CKrlAdapterInfo, IKrlAdapterInfo2>(info);
}

// The member pointer picks the record's getter, so the three text properties keep one rule: the
// caller gets a new BSTR to free, or null without a record.
HRESULT CKrlAdapterInfo::GetText(const char16_t* (IAdapterInfo::*read)(), BSTR* text) const {
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (!record_)
        return S_OK;
    *text = SysAllocString((record_.Get()->*read)());
    return S_OK;
}

HRESULT CKrlAdapterInfo::get_Name(BSTR* pName) try {
    return GetText(&IAdapterInfo::GetName, pName);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_Description(BSTR* pDescription) try {
    return GetText(&IAdapterInfo::GetDescription, pDescription);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_SymbolicName(BSTR* pSymbolicName) try {
    return GetText(&IAdapterInfo::GetSymbolicName, pSymbolicName);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_DeviceType(KrlDeviceType* pDeviceType) try {
    if (!pDeviceType)
        return E_POINTER;
    *pDeviceType = KrlDeviceType_Unknown;
    if (!record_)
        return E_FAIL;
    switch (record_->GetDeviceType()) {
    case ImdDeviceType_WiFi:
        *pDeviceType = KrlDeviceType_WiFi;
        break;
    case ImdDeviceType_NonWiFi:
        *pDeviceType = KrlDeviceType_NonWiFi;
        break;
    // Other values keep the KrlDeviceType_Unknown set above, and the call still succeeds.
    default:
        break;
    }
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_MacAddress(VARIANT* pMacAddress) try {
    if (!pMacAddress)
        return E_POINTER;
    VariantClear(pMacAddress);
    if (!record_)
        return S_OK;
    const uint8_t* mac = record_->GetMacAddress();
    if (!mac)
        return S_OK;
    return BytesToSafeArray(mac, 6, pMacAddress);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_DriverNdisVersion(LONG* pDriverNdisVersion) try {
    if (!pDriverNdisVersion)
        return E_POINTER;
    *pDriverNdisVersion = 0;
    // A dynamic_cast of a null pointer gives null, so one test covers both a missing record and
    // one without IAdapterInfo2.
    auto* record = dynamic_cast<IAdapterInfo2*>(record_.Get());
    if (!record)
        return E_FAIL;
    *pDriverNdisVersion = record->GetDriverNdisVersion();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAdapterInfo::get_GuidString(BSTR* pGuidString) try {
    if (!pGuidString)
        return E_POINTER;
    *pGuidString = nullptr;
    if (!record_)
        return S_OK;
    const std::u16string_view name = record_->GetName();
    // The first opening and the last closing brace bound the text, and both are kept: in ab{12}cd
    // open is 2 and close is 5, so four characters from 2 give {12}.
    const size_t open = name.find(u'{');
    const size_t close = name.rfind(u'}');
    // A name without a GUID in braces gives an empty text.
    const std::u16string_view guid =
        open != std::u16string_view::npos && close != std::u16string_view::npos && open < close
            ? name.substr(open, close - open + 1)
            : std::u16string_view();
    *pGuidString = SysAllocStringLen(guid.data(), static_cast<UINT>(guid.size()));
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlAdapterInfo::Attach(IAdapterInfo* record) {
    record_ = ComPtr<IAdapterInfo>(record);
}
