#include "krl_main.h"

#include "krl_attr_list.h"

HRESULT CKrlMain::SetTraceLevel(KrlModule, KrlTraceLevel) { return E_NOTIMPL; }

HRESULT CKrlMain::Initialize() { return E_NOTIMPL; }

HRESULT CKrlMain::GetModuleVersion(KrlModule, LONG*) { return E_NOTIMPL; }

HRESULT CKrlMain::GetModuleBuildVersion(KrlModule, LONG*, LONG*, LONG*, LONG*) {
    return E_NOTIMPL;
}

HRESULT CKrlMain::SetListener(IKrlApiListener*) { return E_NOTIMPL; }

HRESULT CKrlMain::EnumerateAdapters(IKrlAdapterInfoEnum**) { return E_NOTIMPL; }

HRESULT CKrlMain::CreateAdapter(IKrlAdapterInfo*, IKrlAdapter**) { return E_NOTIMPL; }

HRESULT CKrlMain::CreateUpnpDevice(BSTR, VARIANT_BOOL, IKrlUpnpDevice**) { return E_NOTIMPL; }

HRESULT CKrlMain::CreateAttrList(IKrlAttrList** ppAttrList) {
    return CreateKrlAttrList(ppAttrList);
}

HRESULT CKrlMain::CreateEngine(KrlEngineMode, IKrlAdapter*, IKrlUpnpDevice*, IKrlEngine**) {
    return E_NOTIMPL;
}

HRESULT CKrlMain::GeneratePin(BSTR*) { return E_NOTIMPL; }

HRESULT CKrlMain::CreateSupplicant(IKrlAdapter*, IKrlUpnpDevice*, KrlSupplicantType,
                                   IKrlSupplicant**) {
    return E_NOTIMPL;
}

HRESULT CKrlMain::SetFeatureValue(KrlFeatureType, LONG) { return E_NOTIMPL; }

HRESULT CKrlMain::GetFeatureValue(KrlFeatureType, LONG*) { return E_NOTIMPL; }
