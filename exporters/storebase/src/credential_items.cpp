/*
 * Both readers demand exactly S_OK, so the S_FALSE of an absent item ends as nullopt just as a
 * failure does.
 */
#include "storebase/credential_items.h"

#include "com/variant.h"

std::optional<std::u16string> CredentialText(IKrlAttrList* credential, KrlAttr attr) {
    ComVariant value;
    if (credential->GetItem(attr, value.Ptr()) != S_OK || value.Get().vt != VT_BSTR)
        return std::nullopt;
    BSTR text = value.Get().bstrVal;
    // A null BSTR is a valid empty text: SysStringLen gives 0 for it.
    return std::u16string(text ? text : u"", SysStringLen(text));
}

std::optional<SHORT> CredentialShort(IKrlAttrList* credential, KrlAttr attr) {
    ComVariant value;
    if (credential->GetItem(attr, value.Ptr()) != S_OK || value.Get().vt != VT_I2)
        return std::nullopt;
    return value.Get().iVal;
}
