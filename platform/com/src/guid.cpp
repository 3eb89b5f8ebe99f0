/*
 * Converts GUIDs to and from the braced text form, such as {00000000-0000-0000-C000-000000000046}.
 * Output goes through GuidToString and input through GuidFromString, so both directions share the
 * fixed length of 38 units.
 */
#include "com/guid.h"

#include <cstring>

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
constexpr size_t kTextUnits = 38;  // braces, 32 digits, 4 dashes

void AppendHex(std::u16string& text, unsigned value, int digits) {
    // Highest digit first, padded with zeros: 0x1F with 4 digits uses shifts 12, 8, 4 and 0 and
    // gives 001F.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text.push_back(kHexDigits[(value >> shift) & 0xF]);
    }
}

}  // namespace

std::u16string GuidToString(REFGUID guid) {
    std::u16string text;
    text.reserve(kTextUnits);
    text.push_back(u'{');
    AppendHex(text, guid.Data1, 8);
    text.push_back(u'-');
    AppendHex(text, guid.Data2, 4);
    text.push_back(u'-');
    AppendHex(text, guid.Data3, 4);
    text.push_back(u'-');
    for (int i = 0; i < 8; ++i) {
        // The fourth dash falls after the first two bytes of Data4.
        if (i == 2)
            text.push_back(u'-');
        AppendHex(text, guid.Data4[i], 2);
    }
    text.push_back(u'}');
    return text;
}

bool GuidFromString(std::u16string_view text, GUID* guid) {
    // The length is tested first, so front and back are not called on an empty view.
    if (text.size() != kTextUnits || text.front() != u'{' || text.back() != u'}')
        return false;
    return com_detail::ParseGuidBody(text.data() + 1, guid);
}

int StringFromGUID2(REFGUID guid, LPWSTR text, int max_units) {
    // The caller needs room for 39 units, the terminator included.
    if (!text || max_units < static_cast<int>(kTextUnits + 1))
        return 0;
    const std::u16string formatted = GuidToString(guid);
    std::memcpy(text, formatted.data(), kTextUnits * sizeof(WCHAR));
    text[kTextUnits] = 0;
    return static_cast<int>(kTextUnits + 1);
}

HRESULT CLSIDFromString(LPCWSTR text, LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!text)
        return CO_E_CLASSSTRING;
    GUID parsed{};
    if (!GuidFromString(text, &parsed))
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}

HRESULT IIDFromString(LPCWSTR text, IID* iid) {
    return CLSIDFromString(text, iid);
}
