// The display text of attribute items, used by IKrlAttrList::OutputToString. Secrets (network
// key, new password, out-of-band device password, rekey key, secret nonces) show as "[DELETED]".
#pragma once

#include <string>

#include "com/variant.h"
#include "krl_attr_descriptor.h"

constexpr DWORD kKrlAttrStringName = 0x1;   // the descriptor's name and the suffix
constexpr DWORD kKrlAttrStringValue = 0x2;  // the value's text

// The name part (flag bit 0: name, then `suffix` when given) followed by the value part (bit 1).
std::u16string GetKrlAttrString(DWORD id, const VARIANT& value, DWORD flags, const WCHAR* suffix);
// A single enumerated value: its name, or "(0x%X) ,UNKNOWN".
std::u16string FormatKrlAttrValueName(LONG value, KrlAttrValueNames names);
// A bit mask: "(0x%X) " and the names of its set bits joined by ", ", then ",UNKNOWN MASKS"
// when bits without a name are set.
std::u16string FormatKrlAttrFlagNames(LONG value, KrlAttrValueNames names);
// Two upper-case hexadecimal digits per byte, no separators.
std::u16string BytesToHexString(const BYTE* bytes, size_t count);
