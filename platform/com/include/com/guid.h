// GUIDs with their Windows layout, compile-time literals, comparison and the registry's text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <string>
#include <string_view>

#include "com/hresult.h"
#include "win32/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

constexpr bool IsEqualGUID(REFGUID left, REFGUID right) {
    if (left.Data1 != right.Data1 || left.Data2 != right.Data2 || left.Data3 != right.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (left.Data4[i] != right.Data4[i])
            return false;
    }
    return true;
}
constexpr bool operator==(REFGUID left, REFGUID right) {
    return IsEqualGUID(left, right);
}

inline constexpr GUID GUID_NULL{};

namespace com_detail {
constexpr int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Parses the 36 characters "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" at `text`.
template <class Char>
constexpr bool ParseGuidBody(const Char* text, GUID* guid) {
    // Offsets of the 16 bytes in text order; the dashes sit at 8, 13, 18 and 23.
    constexpr int offsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    for (int dash : {8, 13, 18, 23}) {
        if (text[dash] != '-')
            return false;
    }
    BYTE bytes[16]{};
    for (int i = 0; i < 16; ++i) {
        const int high = HexDigit(static_cast<char16_t>(text[offsets[i]]));
        const int low = HexDigit(static_cast<char16_t>(text[offsets[i] + 1]));
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<BYTE>(high << 4 | low);
    }
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
    return true;
}
}  // namespace com_detail

// A GUID literal "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (without braces), parsed at compile time;
// a malformed literal does not compile.
consteval GUID MakeGuid(const char (&text)[37]) {
    GUID guid{};
    if (!com_detail::ParseGuidBody(text, &guid))
        throw "malformed GUID literal";
    return guid;
}

// Writes the braced text form and a terminator (39 units); answers the units written including
// the terminator, or 0 when `max_units` is below 39.
int StringFromGUID2(REFGUID guid, LPWSTR text, int max_units);
// Reads the braced text form (hexadecimal digits in either case); anything else answers
// CO_E_CLASSSTRING and leaves *clsid zero.
HRESULT CLSIDFromString(LPCWSTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCWSTR text, IID* iid);

// The braced text form as a string.
std::u16string GuidToString(REFGUID guid);
// Parses the braced text form; false for anything else.
bool GuidFromString(std::u16string_view text, GUID* guid);
