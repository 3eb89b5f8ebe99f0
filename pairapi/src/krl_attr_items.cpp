/*
 * Builds typed VARIANT items for an attribute list and reads them back by attribute. The Add
 * functions fill a ComVariant and pass it to AddItem; the readers fetch a copy through ItemOf and
 * check its type before touching the payload. A missing attribute or one of another type therefore
 * reads as empty, 0 or false, not as an error.
 */
#include "krl_attr_items.h"

#include "com/safearray.h"

namespace {

void AddItem(IKrlAttrList* list, KrlAttr attr, ComVariant& value) {
    list->AddItem(attr, value.Get());
}

ComVariant ItemOf(IKrlAttrList* list, KrlAttr attr) {
    ComVariant value;
    list->GetItem(attr, value.Ptr());
    return value;
}

}  // namespace

void AddI2Item(IKrlAttrList* list, KrlAttr attr, SHORT value) {
    ComVariant item;
    item.Get().vt = VT_I2;
    item.Get().iVal = value;
    AddItem(list, attr, item);
}

void AddI4Item(IKrlAttrList* list, KrlAttr attr, LONG value) {
    ComVariant item;
    item.Get().vt = VT_I4;
    item.Get().lVal = value;
    AddItem(list, attr, item);
}

void AddBoolItem(IKrlAttrList* list, KrlAttr attr, bool value) {
    ComVariant item;
    item.Get().vt = VT_BOOL;
    item.Get().boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    AddItem(list, attr, item);
}

void AddTextItem(IKrlAttrList* list, KrlAttr attr, std::u16string_view text) {
    ComVariant item;
    item.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!item.Get().bstrVal)
        return;
    // The type is set only once the allocation has succeeded, so an early return never leaves a
    // variant that claims to hold a string.
    item.Get().vt = VT_BSTR;
    AddItem(list, attr, item);
}

void AddBytesItem(IKrlAttrList* list, KrlAttr attr, const BYTE* bytes, size_t count) {
    ComVariant item;
    if (FAILED(BytesToSafeArray(bytes, count, item.Ptr())))
        return;
    AddItem(list, attr, item);
}

void AddUi2ArrayItem(IKrlAttrList* list, KrlAttr attr, const std::vector<USHORT>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI2, 0, static_cast<ULONG>(values.size()));
    if (!array)
        return;
    std::copy(values.begin(), values.end(), static_cast<USHORT*>(array->pvData));
    ComVariant item;
    // From here the variant owns the array, so no separate SafeArrayDestroy is needed.
    item.Get().vt = VT_ARRAY | VT_UI2;
    item.Get().parray = array;
    AddItem(list, attr, item);
}

void AddUnknownItem(IKrlAttrList* list, KrlAttr attr, IUnknown* value) {
    ComVariant item;
    item.Get().vt = VT_UNKNOWN;
    item.Get().punkVal = value;
    // Clearing a VT_UNKNOWN variant releases its pointer, so the variant needs a reference of its
    // own; without it the caller's reference would be used up.
    value->AddRef();
    AddItem(list, attr, item);
}

std::u16string TextItem(IKrlAttrList* list, KrlAttr attr) {
    const ComVariant value = ItemOf(list, attr);
    if (value.Get().vt != VT_BSTR || !value.Get().bstrVal)
        return {};
    return std::u16string(value.Get().bstrVal, SysStringLen(value.Get().bstrVal));
}

DWORD NumberItem(IKrlAttrList* list, KrlAttr attr) {
    DWORD number = 0;
    return KrlVariantToInt32(ItemOf(list, attr).Get(), &number) ? number : 0;
}

KrlBytes BytesItem(IKrlAttrList* list, KrlAttr attr) {
    KrlBytes bytes;
    SafeArrayToBytes(ItemOf(list, attr).Get(), &bytes);
    return bytes;
}

bool TrueItem(IKrlAttrList* list, KrlAttr attr) {
    const ComVariant value = ItemOf(list, attr);
    // VARIANT_TRUE is -1, so a VT_BOOL item holding 1 reads as false.
    return value.Get().vt == VT_BOOL && value.Get().boolVal == VARIANT_TRUE;
}

bool HasFullMacAddress(IKrlAttrList* entry) {
    // A null entry gives false before the list is read.
    return entry && BytesItem(entry, KrlAttr_MACAddress).size() >= 6;
}
