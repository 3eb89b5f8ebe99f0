// VARIANT with the Windows (64-bit) layout, its type codes and the ownership rules of
// VariantInit, VariantClear and VariantCopy; ComVariant owns one.
#pragma once

#include "com/bstr.h"
#include "com/hresult.h"
#include "com/safearray.h"
#include "win32/types.h"

struct IUnknown;
struct IDispatch;

using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using SCODE = LONG;
using DATE = double;
using FLOAT = float;
using DOUBLE = double;

// Type codes.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_RECORD = 36;
// Modifier bits.
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } record;
    };
};
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Sets the type to VT_EMPTY (the value is not touched).
void VariantInit(VARIANT* variant);
// Releases what the VARIANT owns (BSTR freed, array destroyed, interface released; by-reference
// values are not owned) and sets VT_EMPTY. A type code it does not know answers DISP_E_BADVARTYPE.
HRESULT VariantClear(VARIANT* variant);
// Clears `destination`, then copies `source` into it: BSTRs and arrays deeply, interfaces with a
// reference, by-reference values as the same reference. Copying onto itself does nothing.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// Owns one VARIANT and clears it on destruction.
class ComVariant {
public:
    ComVariant() { VariantInit(&value_); }
    ComVariant(const ComVariant& other);
    ComVariant(ComVariant&& other) noexcept : value_(other.Detach()) {}
    ComVariant& operator=(const ComVariant& other);
    ComVariant& operator=(ComVariant&& other) noexcept;
    ~ComVariant() { VariantClear(&value_); }

    VARIANT* Ptr() { return &value_; }
    const VARIANT* Ptr() const { return &value_; }
    VARIANT& Get() { return value_; }
    const VARIANT& Get() const { return value_; }
    // Moves the value out, leaving VT_EMPTY.
    VARIANT Detach();

private:
    VARIANT value_;
};
