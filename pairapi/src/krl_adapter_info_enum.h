// CKrlAdapterInfoEnum, the enumerator behind IKrlAdapterInfoEnum2 (non-creatable class
// KrlAdapterInfoEnum): the information objects of one enumeration, read once from the first
// (there is no reset). Filled and ordered by IKrlApi::EnumerateAdapters before it is handed out.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"

class CKrlAdapterInfoEnum final : public ComObject<CKrlAdapterInfoEnum, IKrlAdapterInfoEnum2> {
public:
    // IKrlAdapterInfoEnum
    HRESULT GetNext(IKrlAdapterInfo** ppAdapterInfo) override;
    // IKrlAdapterInfoEnum2
    HRESULT GetCount(LONG* pCount) override;

    // Appends `info` with a reference.
    void Add(IKrlAdapterInfo* info);
    // Orders the objects: descriptions holding "VELTRIX" first, then those holding neither word,
    // then those holding "INTEL" (letter case ignored); equal ones keep their order. Traces the
    // final order.
    void PrioritizeAdapters();

private:
    std::vector<ComPtr<IKrlAdapterInfo>> infos_;
    size_t cursor_ = 0;
};
