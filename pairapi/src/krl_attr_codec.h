// The conversions between attribute items and Simple Configuration TLV bytes (16-bit type,
// 16-bit length, both big-endian, then the value), and between whole lists and TLV streams.
// Diagnostics go to the process-wide trace at level 1.
//
// Nesting: a list restored or written holds nested lists (credentials, encrypted settings,
// extensions) at most kMaxKrlAttrListDepth levels below it. A deeper nested list is refused with
// a trace: restored empty, left out when written.
#pragma once

#include <vector>

#include "com/variant.h"
#include "pairapi/krl_interfaces.h"
#include "win32/types.h"

using KrlBytes = std::vector<BYTE>;

constexpr int kMaxKrlAttrListDepth = 8;
// The longest value a TLV can carry.
constexpr size_t kMaxKrlTlvValueBytes = 0xFFFF;

// Reader: the TLV value of attribute `id` into `value` (cleared first) by its descriptor.
// `depth` is the nesting depth of the list that will hold the item (0 for a root list).
void GetKrlAttrib2(DWORD id, const BYTE* bytes, DWORD count, VARIANT* value, int depth = 0);

// Writer: `value` of attribute `id` as TLV value bytes appended to `out`; `no_header` tells
// whether the bytes are written without a TLV header (the parts of an extension). False when
// nothing was produced.
bool GetScTlvItem(DWORD id, const VARIANT& value, KrlBytes* out, bool* no_header, int depth = 0);

// A whole list as a TLV stream appended to `out`; a value longer than 65535 bytes is left out
// with a trace. No list: `out` is emptied and the result is true. A list of another
// implementation: false and no bytes.
bool AttrListToBytes(IKrlAttrList* list, KrlBytes* out, int depth = 0);

// A new list restored from `bytes` (handed out in every case); true when the restore succeeded.
// No bytes: an empty list and false.
bool BytesToAttrList(IKrlAttrList** list, const BYTE* bytes, DWORD count, int depth = 0);

// Empties `out`, then appends the elements of a one-dimensional VT_ARRAY of VT_UI1 from its lower
// to its upper bound; any other VARIANT gives no bytes.
void SafeArrayToBytes(const VARIANT& value, KrlBytes* out);

// A one-dimensional VT_ARRAY of VT_UI1 holding `count` bytes into `value` (VT_EMPTY for none).
HRESULT BytesToSafeArray(const BYTE* bytes, size_t count, VARIANT* value);

// A VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4 or VT_UI4 value as 32 bits (bytes zero-extended, 16-bit
// values sign-extended); false for any other type.
bool KrlVariantToInt32(const VARIANT& value, DWORD* number);
// The same value's low 16 bits, sign-extended to 32.
bool KrlVariantToLow16(const VARIANT& value, LONG* number);

// A registration-protocol message type as KrlMessageType: 4 to 15 stay, anything else is 0.
KrlMessageType ToKrlMessageType(DWORD message_type);
