// IEnumVARIANT: the enumerator of an automation collection (get__NewEnum), handing out copies of
// its elements as VARIANTs.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IEnumVARIANT : IUnknown {
    // Up to `count` elements copied into `elements` (the caller clears them); S_OK when `count`
    // were handed out, else S_FALSE. `fetched` may be null when `count` is 1.
    virtual HRESULT Next(ULONG count, VARIANT* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};
KRL_DECLARE_INTERFACE(IEnumVARIANT, IUnknown, "00020404-0000-0000-C000-000000000046");
