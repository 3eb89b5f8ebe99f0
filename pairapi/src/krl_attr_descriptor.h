// The descriptor table of every attribute identifier, and the value-name tables of the display
// text.
#pragma once

#include <cstddef>
#include <span>

#include "pairapi/krl_enums.h"
#include "win32/types.h"

// How an attribute's value is held and what the descriptor's `length` means.
enum KrlAttrValueType {
    KrlAttrValType_Int = 1,          // exact width in bytes (1 to 4); VT_I4 for 4, else VT_I2
    KrlAttrValType_Bool = 2,         // exact width 1; VT_BOOL
    KrlAttrValType_String = 3,       // maximum length in bytes; VT_BSTR
    KrlAttrValType_FixedString = 4,  // exact length, zero-padded; VT_BSTR
    KrlAttrValType_Binary = 5,       // maximum length (0: none stated); VT_ARRAY of VT_UI1
    KrlAttrValType_FixedBinary = 6,  // exact length, zero-padded; VT_ARRAY of VT_UI1
    KrlAttrValType_AttrList = 7,     // a nested IKrlAttrList of the value's TLVs; VT_UNKNOWN
    KrlAttrValType_Extension = 8,    // a nested IKrlAttrList of extension parts; VT_UNKNOWN
};

struct KrlAttrDescriptor {
    DWORD id;
    const WCHAR* name;
    KrlAttrValueType type;
    DWORD length;
};

// The 94 rows in KrlAttr order; the first row with an identifier wins. None for an unknown one.
const KrlAttrDescriptor* FindKrlAttrDescriptor(DWORD id);
std::span<const KrlAttrDescriptor> KrlAttrDescriptors();

struct KrlAttrValueName {
    LONG value;
    const WCHAR* name;
};
using KrlAttrValueNames = std::span<const KrlAttrValueName>;

// The value-name table of an attribute shown by name (single values) or by flag names (bit
// masks); false when the attribute has none of that kind.
bool FindKrlAttrValueNames(DWORD id, KrlAttrValueNames* names);
bool FindKrlAttrFlagNames(DWORD id, KrlAttrValueNames* names);
