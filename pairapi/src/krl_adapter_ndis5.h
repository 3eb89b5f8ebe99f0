// CKrlAdapterNdis5: the adapter object for drivers below NDIS 6, the only kind this module
// creates. It announces Simple Configuration elements and has no interface reset.
#pragma once

#include "krl_adapter.h"

class CKrlAdapterNdis5 final : public CKrlAdapter {
public:
    CKrlAdapterNdis5() = default;
    ~CKrlAdapterNdis5() override;

    bool SupportsWpsIes() override;     // true
    HRESULT ResetInterface() override;  // E_NOTIMPL
};
