/*
 * Keeps attribute items in a vector and converts the whole list to and from a big-endian TLV byte
 * stream, or to indented text. Values go in through MakeItem and come out through VariantCopy, so
 * callers and list never share a VARIANT. Lists can nest as VT_UNKNOWN values; parsing, writing
 * and printing carry a depth along for that. The interface methods turn exceptions into an
 * HRESULT, while the plain C++ helpers below them let exceptions pass.
 */
#include "krl_attr_list.h"

#include "krl_attr_display.h"
#include "trace_message.h"
#include "win32/exception_result.h"

namespace {

constexpr int kErrorOnly = KrlTraceLevel_ErrorOnly;
constexpr DWORD kTlvHeaderBytes = 4;

// One comparison covers both ends: the cast turns a negative index into a huge one. With 3 items,
// index -1 becomes 4294967295 and is refused, as is 3.
bool IndexInRange(LONG index, size_t count) {
    return static_cast<ULONG>(index) < count;
}

}  // namespace

// VariantCopy duplicates strings and arrays and adds a reference to interface pointers, so the
// caller keeps ownership of the VARIANT it passed in.
CKrlAttrList::Item CKrlAttrList::MakeItem(DWORD id, const VARIANT& value) {
    Item item{id, ComVariant()};
    VariantCopy(item.value.Ptr(), &value);
    return item;
}

HRESULT CKrlAttrList::GetItem(KrlAttr krlAttribute, VARIANT* pValue) try {
    if (!pValue)
        return E_POINTER;
    // This frees what the caller's VARIANT held, so it must be initialised before the call. It
    // also leaves VT_EMPTY behind when the attribute is not found.
    VariantClear(pValue);
    for (const Item& item : items_) {
        // With duplicates the earliest item wins; later ones are reached through FindItemIndex and
        // GetIndex.
        if (item.id == static_cast<DWORD>(krlAttribute)) {
            return VariantCopy(pValue, item.value.Ptr());
        }
    }
    return KrlError_NotFound;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::AddItem(KrlAttr krlAttribute, VARIANT value) try {
    items_.push_back(MakeItem(krlAttribute, value));
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::GetCount(LONG* pCount) try {
    if (!pCount)
        return E_POINTER;
    *pCount = static_cast<LONG>(items_.size());
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::GetIndex(LONG index, KrlAttr* pKrlAttribute, VARIANT* pValue) try {
    if (!pKrlAttribute || !pValue)
        return E_POINTER;
    VariantClear(pValue);
    if (!IndexInRange(index, items_.size()))
        return KrlError_OutOfBounds;
    const Item& item = items_[static_cast<ULONG>(index)];
    *pKrlAttribute = static_cast<KrlAttr>(item.id);
    return VariantCopy(pValue, item.value.Ptr());
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::SetIndex(LONG index, KrlAttr krlAttribute, VARIANT value) try {
    if (!IndexInRange(index, items_.size()))
        return KrlError_OutOfBounds;
    items_[static_cast<ULONG>(index)] = MakeItem(krlAttribute, value);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::FindItemIndex(LONG startIndex, KrlAttr krlAttribute, LONG* pIndex) try {
    if (!pIndex)
        return E_POINTER;
    *pIndex = 0;
    // A start beyond the end, which includes any start in an empty list, is a plain miss and not
    // KrlError_OutOfBounds. The index is 0 after a miss too, so callers must test the result.
    if (!IndexInRange(startIndex, items_.size()))
        return KrlError_NotFound;
    // The search includes startIndex itself; to find the next duplicate, pass the last found index
    // plus 1.
    for (size_t i = static_cast<ULONG>(startIndex); i < items_.size(); ++i) {
        if (items_[i].id == static_cast<DWORD>(krlAttribute)) {
            *pIndex = static_cast<LONG>(i);
            return S_OK;
        }
    }
    return KrlError_NotFound;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::OutputToString(BSTR* pString) try {
    if (!pString)
        return E_POINTER;
    std::u16string text;
    AppendToString(0, &text);
    *pString = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pString ? S_OK : E_OUTOFMEMORY;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::SaveToBlob(VARIANT* pBlob) try {
    if (!pBlob)
        return E_POINTER;
    VariantClear(pBlob);
    KrlBytes bytes;
    WriteTlvs(&bytes);
    return BytesToSafeArray(bytes.data(), bytes.size(), pBlob);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::RestoreFromBlob(VARIANT blob) try {
    // The type must match exactly, so a by-reference array (VT_BYREF) is refused as well.
    if (blob.vt != (VT_ARRAY | VT_UI1))
        return E_FAIL;
    KrlBytes bytes;
    SafeArrayToBytes(blob, &bytes);
    // Parsed items are added behind those already in the list; nothing is cleared first.
    return RestoreFromBlob(bytes.data(), static_cast<DWORD>(bytes.size()));
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlAttrList::RestoreFromBlob(const BYTE* bytes, DWORD count) {
    return RestoreTlvs(bytes, count, 0);
}

HRESULT CKrlAttrList::RestoreTlvs(const BYTE* bytes, DWORD count, int depth) {
    // The root is depth 0, so lists up to kMaxKrlAttrListDepth levels below it are accepted. The
    // limit bounds the recursion that nested input can cause.
    if (depth > kMaxKrlAttrListDepth) {
        TraceMessage(kErrorOnly,
                     u"CKrlAttrList::RestoreFromBlob, error attribute lists nested deeper than %i "
                     u"levels\n",
                     kMaxKrlAttrListDepth);
        return E_FAIL;
    }
    DWORD offset = 0;
    // offset never exceeds count, so the unsigned subtraction cannot wrap. For the bytes 10 11 00
    // 02 AB CD, type is 0x1011, length is 2, the value starts at offset 4 and the loop ends with
    // offset 6.
    while (count - offset >= kTlvHeaderBytes) {
        const DWORD type = static_cast<DWORD>(bytes[offset]) << 8 | bytes[offset + 1];
        const DWORD length = static_cast<DWORD>(bytes[offset + 2]) << 8 | bytes[offset + 3];
        offset += kTlvHeaderBytes;
        // Comparing the length with the bytes that remain avoids a sum that could overflow.
        if (count - offset < length) {
            TraceMessage(kErrorOnly,
                         u"CKrlAttrList::RestoreFromBlob, error tlv item overflows input buffer, "
                         u"attr: %i, length: %i\n",
                         static_cast<int>(type), static_cast<int>(length));
            return E_FAIL;
        }
        ComVariant value;
        GetKrlAttrib2(type, bytes + offset, length, value.Ptr(), depth);
        items_.push_back(MakeItem(type, value.Get()));
        offset += length;
    }
    // One to three bytes, too few for another header, may be left here; they are traced but do not
    // fail the restore.
    if (count > offset) {
        TraceMessage(kErrorOnly,
                     u"CKrlAttrList::RestoreFromBlob, error tlv buffer has bytes left : %i\n",
                     static_cast<int>(count - offset));
    }
    return S_OK;
}

HRESULT CKrlAttrList::RemoveIndex(DWORD index) {
    if (index >= items_.size())
        return KrlError_NotFound;
    // Later items move down by one, so a caller removing items in a loop must not advance its
    // index after a removal.
    items_.erase(items_.begin() + index);
    return S_OK;
}

bool CKrlAttrList::WriteTlvs(KrlBytes* out, int depth) const {
    for (const Item& item : items_) {
        KrlBytes value;
        bool no_header = false;
        if (!GetScTlvItem(item.id, item.value.Get(), &value, &no_header, depth))
            continue;
        // With no_header set, the value bytes go out as they are, without type and length in
        // front.
        if (!no_header) {
            // The length field has two bytes; a longer value would be written with a truncated
            // length and make the reader lose its place in the stream.
            if (value.size() > kMaxKrlTlvValueBytes) {
                TraceMessage(kErrorOnly,
                             u"CKrlAttrList::WriteTlvs, value of attrib %x is %u bytes, longer "
                             u"than a tlv can hold\n",
                             item.id, static_cast<unsigned>(value.size()));
                continue;
            }
            // High byte first, as RestoreTlvs reads it: item 0x1011 with a two-byte value starts
            // with 10 11 00 02. Only the low 16 bits of the identifier are written.
            out->push_back(static_cast<BYTE>(item.id >> 8));
            out->push_back(static_cast<BYTE>(item.id));
            out->push_back(static_cast<BYTE>(value.size() >> 8));
            out->push_back(static_cast<BYTE>(value.size()));
        }
        out->insert(out->end(), value.begin(), value.end());
    }
    return true;
}

void CKrlAttrList::AppendToString(int depth, std::u16string* text) const {
    const std::u16string tabs(depth + 1, u'\t');
    for (const Item& item : items_) {
        *text += tabs;
        *text += GetKrlAttrString(item.id, item.value.Get(),
                                  kKrlAttrStringName | kKrlAttrStringValue, u" : ");
        *text += u"\n";
        if (item.value.Get().vt != VT_UNKNOWN)
            continue;
        // The recursion needs the concrete class, because AppendToString is not part of
        // IKrlAttrList. For any other object only the item's own line is printed.
        const CKrlAttrList* nested =
            ImplementationOf<CKrlAttrList, IKrlAttrList>(item.value.Get().punkVal);
        if (!nested) {
            TraceMessage(kErrorOnly,
                         u"CKrlAttrList::OutputToString, IUnknown queryinterface failed\n");
            continue;
        }
        // This also ends the recursion when a list contains itself, directly or through another
        // list.
        if (depth + 1 > kMaxKrlAttrListDepth) {
            TraceMessage(kErrorOnly,
                         u"CKrlAttrList::OutputToString, attribute lists nested deeper than %i "
                         u"levels\n",
                         kMaxKrlAttrListDepth);
            continue;
        }
        nested->AppendToString(depth + 1, text);
        *text += tabs;
        *text += u"}\n";
    }
}

HRESULT CreateKrlAttrList(IKrlAttrList** list) {
    if (!list)
        return E_POINTER;
    *list = nullptr;
    ComPtr<CKrlAttrList> created = CKrlAttrList::Create();
    if (!created)
        return E_OUTOFMEMORY;
    // The caller gets its own reference here; the one in created is dropped on return, which frees
    // the list if the query fails.
    return created->QueryInterface(IidOf<IKrlAttrList>, reinterpret_cast<void**>(list));
}
