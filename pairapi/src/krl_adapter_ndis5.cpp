#include "krl_adapter_ndis5.h"

#include <new>

ComPtr<CKrlAdapterNdis5> CKrlAdapterNdis5::Create() {
    return ComPtr<CKrlAdapterNdis5>::Adopt(new (std::nothrow) CKrlAdapterNdis5());
}

CKrlAdapterNdis5::~CKrlAdapterNdis5() {
    FinalRelease();
}

bool CKrlAdapterNdis5::SupportsWpsIes() {
    return true;
}

HRESULT CKrlAdapterNdis5::ResetInterface() {
    return E_NOTIMPL;
}
