/*
 * Converts attribute values between big-endian wire bytes and VARIANTs, with the attribute's
 * descriptor choosing the form. GetKrlAttrib2 reads and GetScTlvItem writes; nested lists go back
 * through CKrlAttrList's RestoreTlvs and WriteTlvs with a depth that grows by one per level.
 * Reading is lenient: a wrong length is traced and the value is still produced from the bytes
 * present. Writing is stricter about type: a VARIANT that does not fit the descriptor gives false.
 * The remaining functions convert safe arrays, integers and message types.
 */
#include "krl_attr_codec.h"

#include <algorithm>

#include "krl_attr_descriptor.h"
#include "krl_attr_list.h"
#include "trace_message.h"
#include "win32/text.h"

namespace {

constexpr int kErrorOnly = KrlTraceLevel_ErrorOnly;

// The caller must have checked that width bytes are there. The bytes 01 02 03 with width 3 give
// 0x010203; beyond four bytes the first ones would be shifted out.
DWORD BigEndian(const BYTE* bytes, int width) {
    DWORD value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Writes the highest kept byte first, and bytes above width are dropped: 0x12345 with width 2 uses
// shifts 8 and 0 and appends 23 45.
void AppendBigEndian(DWORD value, int width, KrlBytes* out) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        out->push_back(static_cast<BYTE>(value >> shift));
    }
}

void ReadInt(const BYTE* bytes, DWORD count, VARIANT* value) {
    if (count == 4) {
        value->vt = VT_I4;
        value->lVal = static_cast<LONG>(BigEndian(bytes, 4));
    } else if (count == 2) {
        value->vt = VT_I2;
        value->iVal = static_cast<SHORT>(BigEndian(bytes, 2));
    } else {
        // A single byte is widened to VT_I2 without a sign, so FF reads as 255. Other odd lengths
        // use their first byte, and no bytes give 0.
        value->vt = VT_I2;
        value->iVal = count > 0 ? bytes[0] : 0;
    }
}

void ReadString(const BYTE* bytes, DWORD count, VARIANT* value) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    // The text ends at the first NUL or at count, so zero padding is not taken into the string: 41
    // 42 00 00 gives a length of 2.
    const size_t length = std::find(text, text + count, '\0') - text;
    const std::u16string wide = AnsiToUtf16(std::string_view(text, length));
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Hands `list` out as the VT_UNKNOWN value.
void SetListValue(ComPtr<IKrlAttrList> list, VARIANT* value) {
    // Detach passes the reference on to the VARIANT, whose clearing will release it.
    value->vt = VT_UNKNOWN;
    value->punkVal = list.Detach();
}

void AddBytesItem(CKrlAttrList* list, DWORD id, const BYTE* bytes, size_t count) {
    ComVariant item;
    BytesToSafeArray(bytes, count, item.Ptr());
    list->AddItem(static_cast<KrlAttr>(id), item.Get());
}

// A vendor extension: the 3-byte SMI enterprise number, then either the maker's own attributes
// as TLVs or the other vendor's data.
void ReadVendorExtension(const BYTE* bytes, DWORD count, VARIANT* value, int depth) {
    // Returning here leaves the VARIANT empty, as GetKrlAttrib2 cleared it beforehand.
    if (count < 3)
        return;
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    if (!list)
        return;
    const DWORD vendor = BigEndian(bytes, 3);
    ComVariant id;
    id.Get().vt = VT_I4;
    id.Get().lVal = static_cast<LONG>(vendor);
    list->AddItem(KrlAttr_VendorExtID, id.Get());
    if (count > 3) {
        // The number decides how the rest is read. The maker's bytes are parsed as TLVs one level
        // deeper, while another vendor's bytes are kept whole because their layout is not known
        // here.
        if (vendor == KrlSmiVendorId_Veltrix) {
            list->RestoreTlvs(bytes + 3, count - 3, depth + 1);
        } else {
            AddBytesItem(list.Get(), KrlAttr_Data, bytes + 3, count - 3);
        }
    }
    SetListValue(ComPtr<IKrlAttrList>(std::move(list)), value);
}

// An application extension: the 16-byte application identifier, then its data.
void ReadApplicationExtension(const BYTE* bytes, DWORD count, VARIANT* value) {
    constexpr DWORD kIdBytes = 16;
    if (count < kIdBytes)
        return;
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    if (!list)
        return;
    AddBytesItem(list.Get(), KrlAttr_ApplicationExtID, bytes, kIdBytes);
    // An extension of exactly 16 bytes is valid and gets no data item.
    if (count > kIdBytes) {
        AddBytesItem(list.Get(), KrlAttr_Data, bytes + kIdBytes, count - kIdBytes);
    }
    SetListValue(ComPtr<IKrlAttrList>(std::move(list)), value);
}

// These parts are recognised by position when an extension is read, the identifier first and the
// data after it, so a header in front of them would be taken for content.
bool IsHeaderless(DWORD id) {
    return id == KrlAttr_VendorExtID || id == KrlAttr_ApplicationExtID || id == KrlAttr_Data;
}

bool WriteInt(const KrlAttrDescriptor& descriptor, const VARIANT& value, KrlBytes* out) {
    DWORD number = 0;
    // The length limits keep the number within the four bytes of a DWORD. A VT_I2 of -1 arrives as
    // 0xFFFFFFFF and with length 2 is written as FF FF.
    if (!KrlVariantToInt32(value, &number) || descriptor.length < 1 || descriptor.length > 4) {
        return false;
    }
    AppendBigEndian(number, static_cast<int>(descriptor.length), out);
    return true;
}

bool WriteString(const KrlAttrDescriptor& descriptor, const VARIANT& value, KrlBytes* out) {
    if (value.vt != VT_BSTR)
        return false;
    UINT length = SysStringLen(value.bstrVal);
    if (length > descriptor.length) {
        TraceMessage(kErrorOnly, u"GetScTlvItem: string exceeds legal length: %i, truncating\n",
                     static_cast<int>(length));
        length = descriptor.length;
    }
    const std::string ansi = Utf16ToAnsi(std::u16string_view(value.bstrVal, length));
    // One UTF-16 unit can become several ANSI bytes, so the converted text is capped again. Since
    // length was already cut to the descriptor's limit, the bytes written cannot exceed it either.
    out->insert(out->end(), ansi.begin(), ansi.begin() + std::min<size_t>(ansi.size(), length));
    return true;
}

bool WriteBinary(const VARIANT& value, KrlBytes* out) {
    if (!(value.vt & VT_ARRAY))
        return false;
    KrlBytes bytes;
    SafeArrayToBytes(value, &bytes);
    out->insert(out->end(), bytes.begin(), bytes.end());
    return true;
}

bool WriteList(const VARIANT& value, KrlBytes* out, int depth) {
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return false;
    // The object must be this module's own list, because WriteTlvs is not part of the interface.
    CKrlAttrList* list = ImplementationOf<CKrlAttrList, IKrlAttrList>(value.punkVal);
    if (!list)
        return false;
    // The list being written sits at depth and its child at depth + 1, so a list already at the
    // limit may not hold another. The test comes before the recursion, so nothing of the refused
    // child is written.
    if (depth + 1 > kMaxKrlAttrListDepth) {
        TraceMessage(kErrorOnly, u"GetScTlvItem: attribute lists nested deeper than %i levels\n",
                     kMaxKrlAttrListDepth);
        return false;
    }
    return list->WriteTlvs(out, depth + 1);
}

// Measures the whole of out, not just the latest item, so the fill is right only if out was empty
// when the item was begun.
void PadTo(DWORD length, KrlBytes* out) {
    if (out->size() < length)
        out->resize(length, 0);
}

}  // namespace

// The VARIANT must be initialised on entry, since its old content is released first. An unknown
// id, a failed list creation or an extension too short for its identifier therefore leaves it
// VT_EMPTY, and the trace is the only report as there is no return value.
void GetKrlAttrib2(DWORD id, const BYTE* bytes, DWORD count, VARIANT* value, int depth) {
    VariantClear(value);
    const KrlAttrDescriptor* descriptor = FindKrlAttrDescriptor(id);
    if (!descriptor) {
        TraceMessage(kErrorOnly, u"Unknown Krl Attrib in GetKrlAttrib2: %x\n", id);
        return;
    }
    // Noted for the trace and never a reason to stop. Fixed types need the exact length and the
    // others treat it as a maximum: with a descriptor length of 32, 30 bytes are wrong for a fixed
    // string but fine for a variable one.
    bool bad_length = false;
    switch (descriptor->type) {
    case KrlAttrValType_Int:
        bad_length = count != descriptor->length;
        ReadInt(bytes, count, value);
        break;
    case KrlAttrValType_Bool:
        bad_length = count != descriptor->length;
        value->vt = VT_BOOL;
        value->boolVal = count > 0 && bytes[0] != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case KrlAttrValType_FixedString:
    case KrlAttrValType_String:
        bad_length = descriptor->type == KrlAttrValType_FixedString ? count != descriptor->length
                                                                    : count > descriptor->length;
        ReadString(bytes, count, value);
        break;
    case KrlAttrValType_FixedBinary:
    case KrlAttrValType_Binary:
        bad_length = descriptor->type == KrlAttrValType_FixedBinary ? count != descriptor->length
                                                                    : count > descriptor->length;
        BytesToSafeArray(bytes, count, value);
        break;
    case KrlAttrValType_AttrList: {
        ComPtr<IKrlAttrList> list;
        // The result is not needed here: a list that could not be fully restored is still handed
        // out, and null means that none could be created.
        BytesToAttrList(list.Put(), bytes, count, depth + 1);
        if (list)
            SetListValue(std::move(list), value);
        break;
    }
    case KrlAttrValType_Extension:
        if (id == KrlAttr_VendorExtension) {
            ReadVendorExtension(bytes, count, value, depth);
        } else {
            ReadApplicationExtension(bytes, count, value);
        }
        break;
    default:
        TraceMessage(kErrorOnly, u"Unknown var type encountered %x\n", descriptor->type);
        break;
    }
    if (bad_length) {
        TraceMessage(kErrorOnly, u"Invalid Krl length parsed attrib: %x, length: %x\n", id, count);
    }
}

// Appends the bare value; the caller learns through no_header whether a TLV header belongs in
// front. For an unknown id neither out nor no_header is touched, so no_header must not be read
// after that failure unless it was set beforehand.
bool GetScTlvItem(DWORD id, const VARIANT& value, KrlBytes* out, bool* no_header, int depth) {
    const KrlAttrDescriptor* descriptor = FindKrlAttrDescriptor(id);
    if (!descriptor) {
        TraceMessage(kErrorOnly, u"Unknown Krl Attrib in GetScTlvItem: %x\n", id);
        return false;
    }
    *no_header = IsHeaderless(id);
    bool produced = false;
    switch (descriptor->type) {
    case KrlAttrValType_Int:
        produced = WriteInt(*descriptor, value, out);
        break;
    case KrlAttrValType_Bool:
        produced = value.vt == VT_BOOL;
        // VARIANT_TRUE is -1, so the value is reduced to a single byte 1 or 0.
        if (produced)
            out->push_back(value.boolVal != 0 ? 1 : 0);
        break;
    case KrlAttrValType_String:
    case KrlAttrValType_FixedString:
        produced = WriteString(*descriptor, value, out);
        // Padding follows a successful write only, so a refused value does not leave a field of
        // zeros behind.
        if (produced && descriptor->type == KrlAttrValType_FixedString) {
            PadTo(descriptor->length, out);
        }
        break;
    case KrlAttrValType_Binary:
    case KrlAttrValType_FixedBinary:
        produced = WriteBinary(value, out);
        if (produced && descriptor->type == KrlAttrValType_FixedBinary) {
            PadTo(descriptor->length, out);
        }
        break;
    case KrlAttrValType_AttrList:
    case KrlAttrValType_Extension:
        // Both kinds are held as a list object; for an extension the headerless items inside make
        // the difference.
        produced = WriteList(value, out, depth);
        break;
    default:
        TraceMessage(kErrorOnly, u"GetScTlvItem, Unknown var type encountered %x\n",
                     descriptor->type);
        break;
    }
    if (!produced) {
        TraceMessage(kErrorOnly,
                     u"GetScTlvItem, Invalid var type encountered: %i, for attrib: %s\n",
                     static_cast<int>(value.vt), descriptor->name);
    }
    return produced;
}

bool AttrListToBytes(IKrlAttrList* list, KrlBytes* out, int depth) {
    // A null list counts as an empty one and succeeds, whereas an object of another implementation
    // gives false.
    if (!list) {
        out->clear();
        return true;
    }
    const CKrlAttrList* own = ImplementationOf<CKrlAttrList, IKrlAttrList>(list);
    return own && own->WriteTlvs(out, depth);
}

// A false result does not mean a null list. When parsing fails or count is 0 the created list is
// still passed out, and the caller has to release it.
bool BytesToAttrList(IKrlAttrList** list, const BYTE* bytes, DWORD count, int depth) {
    *list = nullptr;
    ComPtr<CKrlAttrList> created = CKrlAttrList::Create();
    if (!created)
        return false;
    // An empty value is refused as RestoreFromBlob refuses an empty blob.
    const bool restored = count > 0 && SUCCEEDED(created->RestoreTlvs(bytes, count, depth));
    *list = created.Detach();
    return restored;
}

void SafeArrayToBytes(const VARIANT& value, KrlBytes* out) {
    out->clear();
    SAFEARRAY* array = value.parray;
    // The type must match exactly, so a VT_BYREF array is refused too. One dimension of one-byte
    // elements is what makes the plain copy of cElements bytes below correct. Refused input leaves
    // out empty, just as an array without elements does.
    if (value.vt != (VT_ARRAY | VT_UI1) || !array || SafeArrayGetDim(array) != 1 ||
        SafeArrayGetElemsize(array) != 1) {
        return;
    }
    const BYTE* data = static_cast<const BYTE*>(array->pvData);
    out->assign(data, data + array->rgsabound[0].cElements);
}

HRESULT BytesToSafeArray(const BYTE* bytes, size_t count, VARIANT* value) {
    VariantClear(value);
    // No bytes give VT_EMPTY and not an array of length 0, so bytes may be null in that case.
    if (count == 0)
        return S_OK;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    if (!array)
        return E_OUTOFMEMORY;
    std::copy(bytes, bytes + count, static_cast<BYTE*>(array->pvData));
    // The type is set after the allocation has succeeded, so on E_OUTOFMEMORY the VARIANT stays
    // empty and can still be cleared.
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = array;
    return S_OK;
}

// Picks the union member by type without converting, so text or VT_BOOL gives false and number
// stays unwritten. A VT_I2 of -2 is sign-extended to 0xFFFFFFFE.
bool KrlVariantToInt32(const VARIANT& value, DWORD* number) {
    switch (value.vt) {
    case VT_I1:
    case VT_UI1:
        *number = value.bVal;
        return true;
    case VT_I2:
    case VT_UI2:
        *number = static_cast<DWORD>(static_cast<LONG>(value.iVal));
        return true;
    case VT_I4:
    case VT_UI4:
        *number = static_cast<DWORD>(value.lVal);
        return true;
    default:
        return false;
    }
}

// Keeps the low 16 bits and reads them as signed: 0x00018001 becomes 0x8001, which is -32767.
bool KrlVariantToLow16(const VARIANT& value, LONG* number) {
    DWORD full = 0;
    if (!KrlVariantToInt32(value, &full))
        return false;
    *number = static_cast<SHORT>(full & 0xFFFF);
    return true;
}

KrlMessageType ToKrlMessageType(DWORD message_type) {
    // Both ends belong to the range. A number outside it becomes KrlMsgType_None, so the cast is
    // not made on arbitrary input.
    if (message_type >= KrlMsgType_M1 && message_type <= KrlMsgType_WSC_DONE) {
        return static_cast<KrlMessageType>(message_type);
    }
    return KrlMsgType_None;
}
