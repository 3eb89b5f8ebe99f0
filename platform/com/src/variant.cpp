/*
 * Manages what a VARIANT owns according to its type code: arrays, texts and interface references
 * are duplicated or released, while plain values and VT_BYREF pointers are just bits. VariantCopy
 * builds on VariantClear, and both reject type codes that IsKnownType does not accept. ComVariant
 * wraps these calls and moves ownership through Detach.
 */
#include "com/variant.h"

#include "com/unknown.h"

namespace {

// Type codes whose value is held in place (no ownership).
bool IsPlainType(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_HRESULT:
        return true;
    default:
        return false;
    }
}

// VT_BYREF and VT_ARRAY are flags combined with an element type, so they are tested as bits before
// the exact codes, and the element type is not checked.
bool IsKnownType(VARTYPE vt) {
    if (vt & VT_BYREF)
        return true;
    if (vt & VT_ARRAY)
        return true;
    return IsPlainType(vt) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

}  // namespace

// Sets the type without releasing anything, so it suits fresh storage or a value whose content was
// already released or handed over.
void VariantInit(VARIANT* variant) {
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
}

HRESULT VariantClear(VARIANT* variant) {
    if (!variant)
        return E_INVALIDARG;
    if (!IsKnownType(variant->vt))
        return DISP_E_BADVARTYPE;
    // A VT_BYREF value points to storage that belongs to someone else, so it is only forgotten.
    if (!(variant->vt & VT_BYREF)) {
        if (variant->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(variant->parray);
            // A locked array cannot be destroyed; returning early leaves the variant still owning
            // it.
            if (FAILED(hr))
                return hr;
        } else if (variant->vt == VT_BSTR) {
            SysFreeString(variant->bstrVal);
        } else if (variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) {
            if (variant->punkVal)
                variant->punkVal->Release();
        }
    }
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source)
        return E_INVALIDARG;
    // Clearing the destination would otherwise destroy the source before it is copied.
    if (destination == source)
        return S_OK;
    if (!IsKnownType(source->vt))
        return DISP_E_BADVARTYPE;
    if (HRESULT hr = VariantClear(destination); FAILED(hr))
        return hr;
    // The bitwise copy carries plain values; the branches below replace or add a reference for
    // what is owned. The destination is assigned only at the end, so a failed duplication leaves
    // it VT_EMPTY.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayCopy(source->parray, &copy.parray); FAILED(hr))
                return hr;
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal),
                                                 SysStringByteLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    *destination = copy;
    return S_OK;
}

ComVariant::ComVariant(const ComVariant& other) {
    // VariantCopy clears its destination, which must therefore hold a valid type first.
    VariantInit(&value_);
    VariantCopy(&value_, &other.value_);
}

ComVariant& ComVariant::operator=(const ComVariant& other) {
    VariantCopy(&value_, &other.value_);
    return *this;
}

ComVariant& ComVariant::operator=(ComVariant&& other) noexcept {
    // Without this test a self-move would clear the value and then detach an empty one.
    if (this != &other) {
        VariantClear(&value_);
        value_ = other.Detach();
    }
    return *this;
}

// Hands ownership to the caller; resetting the member keeps it from being released a second time.
VARIANT ComVariant::Detach() {
    VARIANT value = value_;
    VariantInit(&value_);
    return value;
}
