/*
 * Moves argument lists and byte strings between vectors and the SAFEARRAYs inside VARIANTs. The
 * readers check the array's shape through VectorOf and copy the elements out, so their results do
 * not depend on the caller's array. The makers build a new array and hand its ownership to the
 * VARIANT they fill.
 */
#include "upnp/variant_arguments.h"

#include <cstring>

namespace upnp {
namespace {

// The element count of a one-dimensional array of `type`; false for anything else.
bool VectorOf(SAFEARRAY* array, VARTYPE type, ULONG* count) {
    // The array's own element type is checked as well, since the VARIANT's vt is only a claim
    // about it.
    VARTYPE element = VT_EMPTY;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &element)) ||
        element != type)
        return false;
    *count = array->rgsabound[0].cElements;
    return true;
}

}  // namespace

HRESULT ReadInArguments(const VARIANT& in, std::vector<ComVariant>* arguments) {
    arguments->clear();
    ULONG count = 0;
    if (in.vt != (VT_ARRAY | VT_VARIANT) || !VectorOf(in.parray, VT_VARIANT, &count))
        return E_INVALIDARG;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(in.parray, &data)))
        return E_INVALIDARG;
    const auto* elements = static_cast<const VARIANT*>(data);
    for (ULONG i = 0; i < count; ++i) {
        ComVariant copy;
        if (FAILED(VariantCopy(copy.Ptr(), &elements[i]))) {
            // Every way out after SafeArrayAccessData must undo it, because a locked array cannot
            // be destroyed by its owner.
            SafeArrayUnaccessData(in.parray);
            return E_OUTOFMEMORY;
        }
        arguments->push_back(std::move(copy));
    }
    SafeArrayUnaccessData(in.parray);
    // A single VT_EMPTY element stands for an action without arguments. An empty element among
    // several is kept.
    if (arguments->size() == 1 && arguments->front().Get().vt == VT_EMPTY)
        arguments->clear();
    return S_OK;
}

HRESULT MakeOutArguments(const std::vector<ComVariant>& arguments, VARIANT* out) {
    // Frees what `out` held, so the caller must have initialised it.
    VariantClear(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(arguments.size()));
    if (!array)
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(arguments.size()); ++i) {
        // The array stores its own copy of each element, so destroying it after a failure leaves
        // `arguments` intact.
        HRESULT put = SafeArrayPutElement(array, &i, const_cast<VARIANT*>(arguments[i].Ptr()));
        if (FAILED(put)) {
            SafeArrayDestroy(array);
            return put;
        }
    }
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
}

ComVariant MakeByteArray(const std::vector<uint8_t>& bytes) {
    ComVariant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array)
        return value;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
    }
    value.Get().vt = VT_ARRAY | VT_UI1;
    value.Get().parray = array;
    return value;
}

bool ReadByteArray(const VARIANT& value, std::vector<uint8_t>* bytes) {
    ULONG count = 0;
    if (value.vt != (VT_ARRAY | VT_UI1) || !VectorOf(value.parray, VT_UI1, &count))
        return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(value.parray, &data)))
        return false;
    const auto* first = static_cast<const uint8_t*>(data);
    // `bytes` is changed only on success.
    bytes->assign(first, first + count);
    SafeArrayUnaccessData(value.parray);
    return true;
}

}  // namespace upnp
