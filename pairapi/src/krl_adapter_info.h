// CKrlAdapterInfo, the information object behind IKrlAdapterInfo2 (non-creatable class
// KrlAdapterInfo): one drvlink adapter record in automation types. The record's texts are read
// again on every call. Made by IKrlApi::EnumerateAdapters only; not changed afterwards, so it
// takes no lock.
#pragma once

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "drvlink/adapter_info.h"
#include "pairapi/krl_interfaces.h"

class CKrlAdapterInfo final : public ComObject<CKrlAdapterInfo, IKrlAdapterInfo2> {
public:
    static constexpr bool kAnswersIdentityQuery = true;

    // The module's information object behind `info`; null for null or a foreign object. No
    // reference is added.
    static CKrlAdapterInfo* FromInterface(IUnknown* info);

    // IKrlAdapterInfo
    HRESULT get_Name(BSTR* pName) override;
    HRESULT get_Description(BSTR* pDescription) override;
    HRESULT get_SymbolicName(BSTR* pSymbolicName) override;
    HRESULT get_DeviceType(KrlDeviceType* pDeviceType) override;
    HRESULT get_MacAddress(VARIANT* pMacAddress) override;
    // IKrlAdapterInfo2
    HRESULT get_DriverNdisVersion(LONG* pDriverNdisVersion) override;
    HRESULT get_GuidString(BSTR* pGuidString) override;

    // Holds `record` (a new reference) in place of the one held before.
    void Attach(IAdapterInfo* record);
    // The record held, without a new reference; null when none.
    IAdapterInfo* Record() const { return record_.Get(); }

private:
    HRESULT GetText(const char16_t* (IAdapterInfo::*read)(), BSTR* text) const;

    ComPtr<IAdapterInfo> record_;
};
