/*
 * Hands out a stored sequence of attribute lists one at a time: Add fills the vector, and GetNext
 * moves a cursor through it until KrlError_NoMoreObjects.
 */
#include "krl_attr_list_enum.h"

#include "win32/exception_result.h"

namespace {
constexpr size_t kReservedLists = 5;
}

CKrlAttrListEnum::CKrlAttrListEnum() {
    lists_.reserve(kReservedLists);
}

HRESULT CKrlAttrListEnum::GetNext(IKrlAttrList** ppAttrList) try {
    if (!ppAttrList)
        return E_POINTER;
    *ppAttrList = nullptr;
    if (cursor_ >= lists_.size())
        return KrlError_NoMoreObjects;
    // The cursor moves on with each list handed out, and the list also stays in the vector, so
    // GetCount keeps reporting the total and not what is left.
    lists_[cursor_++].CopyTo(ppAttrList);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrListEnum::GetCount(LONG* pCount) try {
    if (!pCount)
        return E_POINTER;
    *pCount = static_cast<LONG>(lists_.size());
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlAttrListEnum::Add(IKrlAttrList* list) {
    lists_.emplace_back(list);
}

HRESULT CreateKrlAttrListEnum(IKrlAttrListEnum** list_enum) {
    if (!list_enum)
        return E_POINTER;
    *list_enum = nullptr;
    ComPtr<CKrlAttrListEnum> created = CKrlAttrListEnum::Create();
    if (!created)
        return E_OUTOFMEMORY;
    return created->QueryInterface(IidOf<IKrlAttrListEnum>, reinterpret_cast<void**>(list_enum));
}
