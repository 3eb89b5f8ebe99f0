/*
 * Creates the adapter object with an allocation that gives null on failure, and runs FinalRelease
 * while the derived part still exists.
 */
#include "krl_adapter_ndis5.h"

#include <new>

#include "win32/exception_result.h"

ComPtr<CKrlAdapterNdis5> CKrlAdapterNdis5::Create() {
    return ComPtr<CKrlAdapterNdis5>::Adopt(new (std::nothrow) CKrlAdapterNdis5());
}

CKrlAdapterNdis5::~CKrlAdapterNdis5() {
    FinalRelease();
}

bool CKrlAdapterNdis5::SupportsWpsIes() {
    return true;
}

HRESULT CKrlAdapterNdis5::ResetInterface() try { return E_NOTIMPL; } catch (...) {
    return CurrentExceptionResult();
}
