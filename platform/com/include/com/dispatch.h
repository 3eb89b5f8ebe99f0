// IDispatch and the records of its late-bound calls. Nothing in this system binds late, so the
// objects answer GetIDsOfNames and Invoke with E_NOTIMPL and offer no type information
// (DispatchWithoutLateBinding).
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

using DISPID = LONG;
using LCID = DWORD;
using MEMBERID = DISPID;

struct ITypeInfo;

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** type_info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR* names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags,
                           DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                           UINT* argument_error) = 0;

protected:
    ~IDispatch() = default;
};

KRL_DECLARE_INTERFACE(IDispatch, IUnknown, "00020400-0000-0000-C000-000000000046");

// The IDispatch members of a dual interface `Interface` for objects that are only bound early:
// no type information (count 0; any index DISP_E_BADINDEX), GetIDsOfNames and Invoke E_NOTIMPL.
template <class Interface>
class DispatchWithoutLateBinding : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** type_info) override {
        if (!type_info)
            return E_POINTER;
        *type_info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    ~DispatchWithoutLateBinding() = default;
};
