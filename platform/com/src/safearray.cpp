/*
 * Implements arrays as two heap blocks: one holds the element type, the record and its bounds, the
 * other the cells. The creation calls and SafeArrayCopy go through Allocate, which records
 * ownership features; CopyElement and ReleaseElement then choose by those features how a cell is
 * duplicated or freed. Bounds are stored rightmost dimension first, the reverse of what
 * SafeArrayCreate receives, while dimension numbers count from 1 at the left. Locks from
 * SafeArrayLock or SafeArrayAccessData must be given back before SafeArrayDestroy will free
 * anything.
 */
#include "com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "com/bstr.h"
#include "com/unknown.h"
#include "com/variant.h"

namespace {

// The element type sits in the four bytes before the SAFEARRAY (FADF_HAVEVARTYPE), inside a
// prefix that keeps the record aligned.
constexpr size_t kPrefixBytes = 16;

// Cell size in bytes and the FADF_ ownership flag, which is 0 for elements that own nothing.
struct ElementKind {
    ULONG size;
    USHORT features;
};

// The list of supported element types: a type that falls to the default makes Allocate return
// null, so a new one needs a case with its exact size and ownership flag.
bool KindOf(VARTYPE vt, ElementKind* kind) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        *kind = {1, 0};
        return true;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        *kind = {2, 0};
        return true;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        *kind = {4, 0};
        return true;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        *kind = {8, 0};
        return true;
    case VT_BSTR:
        *kind = {sizeof(BSTR), FADF_BSTR};
        return true;
    case VT_UNKNOWN:
        *kind = {sizeof(IUnknown*), FADF_UNKNOWN};
        return true;
    case VT_DISPATCH:
        *kind = {sizeof(IUnknown*), FADF_DISPATCH};
        return true;
    case VT_VARIANT:
        *kind = {sizeof(VARIANT), FADF_VARIANT};
        return true;
    default:
        return false;
    }
}

// The heap block begins before the record, so this address, not the SAFEARRAY pointer, is what
// must be passed to free.
BYTE* BlockOf(SAFEARRAY* array) {
    return reinterpret_cast<BYTE*>(array) - kPrefixBytes;
}

// Reads the DWORD that Allocate wrote in bytes 12 to 15 of the 16-byte prefix; it is valid only
// for arrays made by Allocate.
VARTYPE StoredVartype(SAFEARRAY* array) {
    DWORD vt = 0;
    std::memcpy(&vt, reinterpret_cast<BYTE*>(array) - sizeof(DWORD), sizeof(DWORD));
    return static_cast<VARTYPE>(vt);
}

// The number of elements, or false when the product overflows.
bool CountElements(SAFEARRAY* array, size_t* count) {
    size_t total = 1;
    for (USHORT i = 0; i < array->cDims; ++i) {
        const ULONG elements = array->rgsabound[i].cElements;
        // Dividing the limit avoids computing a product that would wrap. The zero test guards the
        // division, and a dimension with no elements makes the total 0.
        if (elements != 0 && total > std::numeric_limits<size_t>::max() / elements)
            return false;
        total *= elements;
    }
    *count = total;
    return true;
}

// Texts, interfaces and VARIANTs are owned by their cells; other elements are plain data.
bool OwnsElements(const SAFEARRAY* array) {
    return (array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)) != 0;
}

// Releases what element `cell` owns and zeroes it.
void ReleaseElement(SAFEARRAY* array, void* cell) {
    // Exactly one ownership flag is set per array, because KindOf assigns a single one, so the
    // order of these branches does not matter.
    if (array->fFeatures & FADF_BSTR) {
        BSTR* text = static_cast<BSTR*>(cell);
        SysFreeString(*text);
        *text = nullptr;
    } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown** object = static_cast<IUnknown**>(cell);
        if (*object)
            (*object)->Release();
        *object = nullptr;
    } else if (array->fFeatures & FADF_VARIANT) {
        VariantClear(static_cast<VARIANT*>(cell));
    }
}

// Copies `source` into the zeroed or released cell `target` with the array's ownership rules.
HRESULT CopyElement(SAFEARRAY* array, void* target, const void* source) {
    if (array->fFeatures & FADF_BSTR) {
        const BSTR text = *static_cast<const BSTR*>(source);
        // Copying by byte length keeps embedded zeros and odd lengths. A null text stays null and
        // is not taken for a failed allocation.
        BSTR copy =
            text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text))
                 : nullptr;
        if (text && !copy)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(target) = copy;
    } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* object = *static_cast<IUnknown* const*>(source);
        if (object)
            object->AddRef();
        *static_cast<IUnknown**>(target) = object;
    } else if (array->fFeatures & FADF_VARIANT) {
        VARIANT* cell = static_cast<VARIANT*>(target);
        // VariantCopy clears its destination first, so the cell must hold a valid type before the
        // call; storage passed to SafeArrayGetElement may hold anything.
        VariantInit(cell);
        return VariantCopy(cell, static_cast<const VARIANT*>(source));
    } else {
        std::memcpy(target, source, array->cbElements);
    }
    return S_OK;
}

// The address of the element at `indices` (rightmost dimension first), or null when out of range.
void* CellAt(SAFEARRAY* array, const LONG* indices) {
    // The rightmost dimension varies fastest. For a 2 by 3 array with lower bounds 0 the stored
    // bounds are 3, 2; indices {2, 1} give 2 * 1 + 1 * 3 = cell 5, the last of six.
    size_t cell = 0;
    size_t stride = 1;
    for (USHORT i = 0; i < array->cDims; ++i) {
        const SAFEARRAYBOUND& bound = array->rgsabound[i];
        // The subtraction is done in 64 bits because an index minus a very low negative bound can
        // exceed a LONG.
        const int64_t offset = static_cast<int64_t>(indices[i]) - bound.lLbound;
        // A dimension with no elements rejects every index, so the null pvData of an empty array
        // is never used for an address.
        if (offset < 0 || offset >= static_cast<int64_t>(bound.cElements))
            return nullptr;
        cell += static_cast<size_t>(offset) * stride;
        stride *= bound.cElements;
    }
    return static_cast<BYTE*>(array->pvData) + cell * array->cbElements;
}

// A new array whose stored bounds are `stored` (rightmost first).
SAFEARRAY* Allocate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* stored) {
    ElementKind kind{};
    // cDims is a USHORT, so a larger count would be cut short when stored.
    if (dims == 0 || dims > 0xFFFF || !KindOf(vt, &kind))
        return nullptr;
    // SAFEARRAY already contains room for one bound, hence dims - 1 further ones.
    const size_t record = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    // Zeroed memory gives the record a lock count of 0 and a null pvData, which is what an array
    // without elements keeps.
    auto* block = static_cast<BYTE*>(std::calloc(1, kPrefixBytes + record));
    if (!block)
        return nullptr;
    const DWORD stored_vt = vt;
    std::memcpy(block + kPrefixBytes - sizeof(DWORD), &stored_vt, sizeof(DWORD));
    auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefixBytes);
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = static_cast<USHORT>(FADF_HAVEVARTYPE | kind.features);
    array->cbElements = kind.size;
    std::memcpy(array->rgsabound, stored, dims * sizeof(SAFEARRAYBOUND));
    size_t count = 0;
    if (!CountElements(array, &count)) {
        std::free(block);
        return nullptr;
    }
    if (count > 0) {
        // Zeroed cells are null texts, null interfaces or VT_EMPTY variants, so ReleaseElement can
        // run on cells that were never filled. calloc also fails if count times size overflows,
        // which CountElements does not check.
        array->pvData = std::calloc(count, kind.size);
        if (!array->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return array;
}

}  // namespace

// Takes bounds leftmost dimension first and reverses them for storage: {2, 3} is kept as {3, 2}.
// The limit of 64 dimensions keeps the reversed copy on the stack.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    constexpr UINT kMaxDims = 64;
    if (!bounds || dims == 0 || dims > kMaxDims)
        return nullptr;
    SAFEARRAYBOUND stored[kMaxDims];
    for (UINT i = 0; i < dims; ++i)
        stored[i] = bounds[dims - 1 - i];
    return Allocate(vt, dims, stored);
}

// With a single dimension there is no order to reverse, so the bound goes directly to Allocate.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements) {
    const SAFEARRAYBOUND bound{elements, lower_bound};
    return Allocate(vt, 1, &bound);
}

// Null counts as already destroyed. A locked array is refused before anything is released, so it
// stays fully usable and the call can be repeated after unlocking.
HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    size_t count = 0;
    CountElements(array, &count);
    auto* data = static_cast<BYTE*>(array->pvData);
    if (data && OwnsElements(array)) {
        for (size_t i = 0; i < count; ++i)
            ReleaseElement(array, data + i * array->cbElements);
    }
    // The cells go first because their pointer lives in the block freed next.
    std::free(array->pvData);
    std::free(BlockOf(array));
    return S_OK;
}

// Makes an independent array with its own cells and a lock count of 0, even when the source is
// locked. A null source succeeds with a null copy, and on failure the output stays null.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!array)
        return S_OK;
    // The source's bounds are already in stored order, so they are passed on without the reversal
    // of SafeArrayCreate.
    SAFEARRAY* result = Allocate(StoredVartype(array), array->cDims, array->rgsabound);
    if (!result)
        return E_OUTOFMEMORY;
    size_t count = 0;
    CountElements(array, &count);
    const auto* source = static_cast<const BYTE*>(array->pvData);
    auto* target = static_cast<BYTE*>(result->pvData);
    if (!OwnsElements(result) && result->cbElements == array->cbElements) {
        // Elements that own nothing (a message's bytes) go in one block.
        if (count != 0)
            std::memcpy(target, source, count * result->cbElements);
        *copy = result;
        return S_OK;
    }
    for (size_t i = 0; i < count; ++i) {
        const HRESULT hr =
            CopyElement(result, target + i * result->cbElements, source + i * array->cbElements);
        if (FAILED(hr)) {
            // Cells not reached yet are still zero, so destroying the half-filled result releases
            // only what was copied.
            SafeArrayDestroy(result);
            return hr;
        }
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = StoredVartype(array);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimension 1 is the leftmost and is stored last: with 3 dimensions it maps to index 2, and
    // dimension 3 maps to index 0.
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[array->cDims - dim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty dimension
    // starting at 0 gives -1.
    const SAFEARRAYBOUND& stored = array->rgsabound[array->cDims - dim];
    *bound = static_cast<LONG>(static_cast<int64_t>(stored.lLbound) + stored.cElements - 1);
    return S_OK;
}

// Locks are counted, so each one needs its own SafeArrayUnlock.
HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array)
        return E_INVALIDARG;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array)
        return E_INVALIDARG;
    // An unmatched unlock is refused, since the count would otherwise wrap and leave the array
    // locked.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// Takes a lock so that SafeArrayDestroy refuses while the caller holds the pointer;
// SafeArrayUnaccessData gives it back. The pointer is null for an array without elements.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, void* value) {
    if (!array || !indices || !value)
        return E_INVALIDARG;
    void* cell = CellAt(array, indices);
    if (!cell)
        return DISP_E_BADINDEX;
    ReleaseElement(array, cell);
    // Texts and interfaces are passed as themselves, every other element by its address.
    const bool by_value = array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH);
    // CopyElement expects the address of the element. For a text or interface `value` is the
    // pointer itself, so the address of the parameter is passed; for other types `value` already
    // is that address.
    return CopyElement(array, cell, by_value ? &value : value);
}

// The caller receives its own copy or reference and must release it. Whatever `value` held before
// is overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
    if (!array || !indices || !value)
        return E_INVALIDARG;
    const void* cell = CellAt(array, indices);
    if (!cell)
        return DISP_E_BADINDEX;
    return CopyElement(array, value, cell);
}
