// Short forms for the adapter's attribute lists: adding items of the automation types the scan
// entries, capabilities and connection information use, and reading them back from a client's
// list.
#pragma once

#include <string>
#include <string_view>

#include "krl_attr_codec.h"
#include "pairapi/krl_interfaces.h"

void AddI2Item(IKrlAttrList* list, KrlAttr attr, SHORT value);
void AddI4Item(IKrlAttrList* list, KrlAttr attr, LONG value);
void AddBoolItem(IKrlAttrList* list, KrlAttr attr, bool value);
void AddTextItem(IKrlAttrList* list, KrlAttr attr, std::u16string_view text);
void AddBytesItem(IKrlAttrList* list, KrlAttr attr, const BYTE* bytes, size_t count);
// A one-dimensional VT_ARRAY of VT_UI2.
void AddUi2ArrayItem(IKrlAttrList* list, KrlAttr attr, const std::vector<USHORT>& values);
// VT_UNKNOWN holding `value` with a reference.
void AddUnknownItem(IKrlAttrList* list, KrlAttr attr, IUnknown* value);

// The first item of `attr` as text (empty unless VT_BSTR), as a number (0 unless an integer type;
// see KrlVariantToInt32), as bytes (none unless a byte array), as a VARIANT_BOOL truth.
std::u16string TextItem(IKrlAttrList* list, KrlAttr attr);
DWORD NumberItem(IKrlAttrList* list, KrlAttr attr);
KrlBytes BytesItem(IKrlAttrList* list, KrlAttr attr);
bool TrueItem(IKrlAttrList* list, KrlAttr attr);

// The entry's KrlAttr_MACAddress holds at least the six bytes of an address (an access point's
// scan entry handed to an engine or a supplicant).
bool HasFullMacAddress(IKrlAttrList* entry);
