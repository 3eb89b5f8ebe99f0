/*
 * Turns one attribute item into text. The identifier's descriptor gives the name; the value goes
 * through a fixed order of choices: value name, flag names, an opening brace for nested lists, a
 * placeholder for secrets, and last a rendering by VARIANT type. That type rendering would print
 * keys and nonces as they are, so the check for secrets has to come before it.
 */
#include "krl_attr_display.h"

#include "krl_attr_codec.h"
#include "win32/text.h"

namespace {

// Attributes whose values are never shown.
bool IsSecret(DWORD id) {
    switch (id) {
    case KrlAttr_NetworkKey:
    case KrlAttr_NewPassword:
    case KrlAttr_OOBDevicePassword:
    case KrlAttr_RekeyKey:
    case KrlAttr_E_SNonce1:
    case KrlAttr_E_SNonce2:
    case KrlAttr_R_SNonce1:
    case KrlAttr_R_SNonce2:
        return true;
    default:
        return false;
    }
}

// Attributes whose nested list follows their line.
bool IsNestedList(DWORD id) {
    // These are exactly the five rows typed AttrList or Extension. A new row of either type must
    // be added here, or its VT_UNKNOWN value falls through to an empty text.
    return id == KrlAttr_Credential || id == KrlAttr_EncryptedSettings ||
           id == KrlAttr_VendorExtension || id == KrlAttr_ApplicationExtension ||
           id == KrlAttr_SimpleConfigIEs;
}

// Shows the elements as they lie in memory: three 2-byte elements make 6 bytes and 12 digits, each
// element with its low byte first on Windows. A null or multidimensional array gives an empty
// text.
std::u16string ArrayHex(const VARIANT& value) {
    SAFEARRAY* array = value.parray;
    if (!array || SafeArrayGetDim(array) != 1)
        return {};
    const size_t bytes = static_cast<size_t>(array->rgsabound[0].cElements) * array->cbElements;
    return BytesToHexString(static_cast<const BYTE*>(array->pvData), bytes);
}

std::u16string ValueByType(const VARIANT& value) {
    switch (value.vt) {
    case VT_BOOL:
        return value.boolVal == VARIANT_TRUE ? u"true" : u"false";
    case VT_I2:
        return FormatWide(u"0x%X", static_cast<LONG>(value.iVal));
    case VT_I4:
        return FormatWide(u"0x%X", value.lVal);
    case VT_BSTR:
        // The explicit length keeps embedded zero characters. A null BSTR is a valid empty string:
        // its length is 0, and u"" stands in because the constructor must not get a null pointer.
        return std::u16string(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
    case VT_ARRAY | VT_UI1:
    case VT_ARRAY | VT_UI2:
        return ArrayHex(value);
    default:
        return {};
    }
}

// A value that is not an integer fails the conversion and falls through to the later choices, even
// when its attribute has names.
std::u16string ValueText(DWORD id, const VARIANT& value) {
    KrlAttrValueNames names;
    LONG number = 0;
    if (FindKrlAttrValueNames(id, &names) && KrlVariantToLow16(value, &number)) {
        return FormatKrlAttrValueName(number, names);
    }
    if (FindKrlAttrFlagNames(id, &names) && KrlVariantToLow16(value, &number)) {
        return FormatKrlAttrFlagNames(number, names);
    }
    if (IsNestedList(id))
        return u"{";
    if (IsSecret(id))
        return u"[DELETED]";
    return ValueByType(value);
}

}  // namespace

std::u16string GetKrlAttrString(DWORD id, const VARIANT& value, DWORD flags, const WCHAR* suffix) {
    const KrlAttrDescriptor* descriptor = FindKrlAttrDescriptor(id);
    // An unknown identifier gives this text whatever `flags` asks for.
    if (!descriptor)
        return FormatWide(u"GetKrlAttrString:: Unknown Attrib: 0x%X", id);
    std::u16string text;
    if (flags & kKrlAttrStringName) {
        text = descriptor->name;
        if (suffix)
            text += suffix;
    }
    if (flags & kKrlAttrStringValue)
        text += ValueText(id, value);
    return text;
}

std::u16string FormatKrlAttrValueName(LONG value, KrlAttrValueNames names) {
    for (const KrlAttrValueName& row : names) {
        if (row.value == value)
            return row.name;
    }
    return FormatWide(u"(0x%X) ", value) + u",UNKNOWN";
}

std::u16string FormatKrlAttrFlagNames(LONG value, KrlAttrValueNames names) {
    std::u16string text = FormatWide(u"(0x%X) ", value);
    LONG covered = 0;
    bool first = true;
    for (const KrlAttrValueName& row : names) {
        // Collected before the test, so `covered` ends as the union of all named bits, set or not.
        // For 0x280 with the configuration methods it is 0x1FF, which leaves 0x200 to report.
        covered |= row.value;
        if ((value & row.value) == 0)
            continue;
        if (!first)
            text += u", ";
        text += row.name;
        first = false;
    }
    if (value & ~covered)
        text += u",UNKNOWN MASKS";
    return text;
}

// With a `count` of 0, `bytes` is not read and may be null.
std::u16string BytesToHexString(const BYTE* bytes, size_t count) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0xF]);
    }
    return text;
}
