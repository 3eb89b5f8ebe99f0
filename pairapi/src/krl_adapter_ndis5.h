// CKrlAdapterNdis5: the adapter object for drivers below NDIS 6, the only kind this module
// creates. It announces Simple Configuration elements and has no interface reset.
#pragma once

#include "krl_adapter.h"

class CKrlAdapterNdis5 final : public CKrlAdapter {
public:
    // A new object with one reference for the caller; null when out of memory.
    static ComPtr<CKrlAdapterNdis5> Create();
    ~CKrlAdapterNdis5() override;

    bool SupportsWpsIes() override;     // true
    HRESULT ResetInterface() override;  // E_NOTIMPL

private:
    CKrlAdapterNdis5() = default;
};
