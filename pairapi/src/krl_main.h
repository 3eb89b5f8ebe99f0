// CKrlMain, the object behind the creatable class KrlApi. Only its shape is here yet: attribute
// lists are created; every other member answers E_NOTIMPL until the API root (library roots,
// trace levels and listener, adapters, engines, supplicants) is built on it.
#pragma once

#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"

class CKrlMain final : public ComObject<CKrlMain, IKrlApi> {
public:
    // IKrlApi
    HRESULT SetTraceLevel(KrlModule Module, KrlTraceLevel traceLevel) override;
    HRESULT Initialize() override;
    HRESULT GetModuleVersion(KrlModule Module, LONG* pVersion) override;
    HRESULT GetModuleBuildVersion(KrlModule Module, LONG* major, LONG* minor, LONG* build,
                                  LONG* privat) override;
    HRESULT SetListener(IKrlApiListener* pListener) override;
    HRESULT EnumerateAdapters(IKrlAdapterInfoEnum** ppAdapterInfoEnum) override;
    HRESULT CreateAdapter(IKrlAdapterInfo* pAdapterInfo, IKrlAdapter** ppAdapter) override;
    HRESULT CreateUpnpDevice(BSTR uniqueDeviceName, VARIANT_BOOL initConnection,
                             IKrlUpnpDevice** ppUpnpDevice) override;
    HRESULT CreateAttrList(IKrlAttrList** ppAttrList) override;
    HRESULT CreateEngine(KrlEngineMode mode, IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                         IKrlEngine** ppEngine) override;
    HRESULT GeneratePin(BSTR* pPin) override;
    HRESULT CreateSupplicant(IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                             KrlSupplicantType supplicantType,
                             IKrlSupplicant** ppSupplicant) override;
    HRESULT SetFeatureValue(KrlFeatureType featureType, LONG value) override;
    HRESULT GetFeatureValue(KrlFeatureType featureType, LONG* pValue) override;
};
