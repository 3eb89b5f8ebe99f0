// CKrlAttrListEnum, the sequence of attribute lists behind IKrlAttrListEnum (scan lists): each
// list held with a reference, read once from the first by GetNext (there is no reset).
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"

class CKrlAttrListEnum final : public ComObject<CKrlAttrListEnum, IKrlAttrListEnum> {
public:
    static constexpr bool kAnswersIdentityQuery = true;

    CKrlAttrListEnum();

    // IKrlAttrListEnum
    HRESULT GetNext(IKrlAttrList** ppAttrList) override;
    HRESULT GetCount(LONG* pCount) override;

    // Appends `list`, taking a reference.
    void Add(IKrlAttrList* list);

private:
    std::vector<ComPtr<IKrlAttrList>> lists_;
    size_t cursor_ = 0;
};

// A new empty enumerator with one reference for the caller.
HRESULT CreateKrlAttrListEnum(IKrlAttrListEnum** list_enum);
