// CKrlAttrList, the attribute list behind IKrlAttrList: an ordered sequence of items
// {identifier, VARIANT value}, in insertion order, duplicates allowed. One thread uses a list at a
// time; lists pass between threads by reference only.
#pragma once

#include <string>
#include <vector>

#include "com/object_base.h"
#include "com/variant.h"
#include "krl_attr_codec.h"
#include "pairapi/krl_interfaces.h"

class CKrlAttrList final : public ComObject<CKrlAttrList, IKrlAttrList> {
public:
    static constexpr bool kAnswersIdentityQuery = true;

    // IKrlAttrList
    HRESULT GetItem(KrlAttr krlAttribute, VARIANT* pValue) override;
    HRESULT AddItem(KrlAttr krlAttribute, VARIANT value) override;
    HRESULT GetCount(LONG* pCount) override;
    HRESULT GetIndex(LONG index, KrlAttr* pKrlAttribute, VARIANT* pValue) override;
    HRESULT SetIndex(LONG index, KrlAttr krlAttribute, VARIANT value) override;
    HRESULT FindItemIndex(LONG startIndex, KrlAttr krlAttribute, LONG* pIndex) override;
    HRESULT OutputToString(BSTR* pString) override;
    HRESULT SaveToBlob(VARIANT* pBlob) override;
    HRESULT RestoreFromBlob(VARIANT blob) override;

    // The TLV parser: appends the items of `bytes` to the list. E_FAIL when a value overruns the
    // input (the items before it stay); S_OK otherwise.
    HRESULT RestoreFromBlob(const BYTE* bytes, DWORD count);
    // As RestoreFromBlob, for a list nested `depth` levels below the root being restored; deeper
    // than kMaxKrlAttrListDepth is refused with E_FAIL and a trace.
    HRESULT RestoreTlvs(const BYTE* bytes, DWORD count, int depth);
    // Erases the item at `index`; KrlError_NotFound beyond the end.
    HRESULT RemoveIndex(DWORD index);
    // Appends the TLV stream of all items; items the writer refuses are left out.
    bool WriteTlvs(KrlBytes* out, int depth = 0) const;
    // The text form, one line per item, nested lists indented by one more TAB.
    void AppendToString(int depth, std::u16string* text) const;

private:
    struct Item {
        DWORD id;
        ComVariant value;
    };
    static Item MakeItem(DWORD id, const VARIANT& value);

    std::vector<Item> items_;
};

// A new empty list with one reference for the caller.
HRESULT CreateKrlAttrList(IKrlAttrList** list);
