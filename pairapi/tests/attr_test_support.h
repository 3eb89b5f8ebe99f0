// Test support for the attribute codec and lists: hex text, VARIANT builders, a readable
// description of a value (nested lists included) and a trace target that keeps every line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/variant.h"
#include "hex_testing/hex.h"
#include "krl_attr_codec.h"
#include "krl_attr_descriptor.h"
#include "krl_attr_list.h"
#include "trace_message.h"
#include "win32/text.h"

using krltest::Hex;
using krltest::ToHex;

inline std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

inline ComVariant I2(SHORT value) {
    ComVariant v;
    v.Get().vt = VT_I2;
    v.Get().iVal = value;
    return v;
}
inline ComVariant I4(LONG value) {
    ComVariant v;
    v.Get().vt = VT_I4;
    v.Get().lVal = value;
    return v;
}
inline ComVariant UI1(BYTE value) {
    ComVariant v;
    v.Get().vt = VT_UI1;
    v.Get().bVal = value;
    return v;
}
inline ComVariant Bool(VARIANT_BOOL value) {
    ComVariant v;
    v.Get().vt = VT_BOOL;
    v.Get().boolVal = value;
    return v;
}
// Passes the length explicitly, so the view needs no terminating null and a null inside the text
// is kept.
inline ComVariant Text(std::u16string_view text) {
    ComVariant v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}
// BytesToSafeArray fills the VARIANT through v.Ptr(), type tag included. Describe recognises the
// result as VT_ARRAY | VT_UI1 and prints it as "UI1[] ...".
inline ComVariant Bytes(const KrlBytes& bytes) {
    ComVariant v;
    BytesToSafeArray(bytes.data(), bytes.size(), v.Ptr());
    return v;
}
inline ComVariant Unknown(IUnknown* object) {
    ComVariant v;
    v.Get().vt = VT_UNKNOWN;
    v.Get().punkVal = object;
    // The VARIANT holds a reference of its own, so the caller keeps and releases its reference as
    // before. A null object gives a VT_UNKNOWN value with a null pointer.
    if (object)
        object->AddRef();
    return v;
}

// "I2 1", "I4 305419896", "BOOL -1", "BSTR abc", "UI1[] 0A0B", "EMPTY", "{NAME=..., ...}".
inline std::string Describe(const VARIANT& value) {
    // The type tag must match exactly. A value from UI1 has no case here and falls to the default,
    // which prints its tag, "VT 17", and not its content.
    switch (value.vt) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_I2:
        return "I2 " + std::to_string(value.iVal);
    case VT_I4:
        return "I4 " + std::to_string(value.lVal);
    case VT_BOOL:
        return "BOOL " + std::to_string(value.boolVal);
    case VT_BSTR:
        // SysStringLen gives 0 for a null BSTR, so a null string and an empty one both print as
        // "BSTR " with nothing after it.
        return "BSTR " + Narrow(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
    case VT_ARRAY | VT_UI1: {
        KrlBytes bytes;
        SafeArrayToBytes(value, &bytes);
        return "UI1[] " + ToHex(bytes);
    }
    case VT_UNKNOWN: {
        // A list is read through its implementation class. An object that is not a CKrlAttrList
        // prints as "UNKNOWN" instead of failing the test.
        CKrlAttrList* list = ImplementationOf<CKrlAttrList, IKrlAttrList>(value.punkVal);
        if (!list)
            return "UNKNOWN";
        std::string text = "{";
        LONG count = 0;
        list->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            KrlAttr id{};
            ComVariant item;
            list->GetIndex(i, &id, item.Ptr());
            const KrlAttrDescriptor* descriptor = FindKrlAttrDescriptor(id);
            // Items keep the order of the list, with a comma before each but the first. An id
            // without a descriptor is printed as its number. The call to Describe is recursive, so
            // a list inside a list appears as nested braces.
            text += (i ? ", " : "") + (descriptor ? Narrow(descriptor->name) : std::to_string(id)) +
                    "=" + Describe(item.Get());
        }
        return text + "}";
    }
    default:
        return "VT " + std::to_string(value.vt);
    }
}

// Keeps every process-wide trace line while it lives.
class TraceCapture final : public CKrlTraceTarget {
public:
    // A refused registration fails the test here, since otherwise an empty result from Take could
    // pass for silence. The destructor unregisters, so the process-wide target does not outlive
    // the object.
    TraceCapture() { EXPECT_TRUE(RegisterKrlTraceTarget(this)); }
    ~TraceCapture() { UnregisterKrlTraceTarget(this); }
    bool Wants(int) override { return true; }
    void Trace(int level, const WCHAR* format, va_list args) override {
        // Wants accepts all levels, so a line of another level arrives here and fails the test
        // instead of being filtered out unseen.
        EXPECT_EQ(level, KrlTraceLevel_ErrorOnly);
        lines_.push_back(Narrow(FormatWideV(format, args)));
    }
    // The lines so far, and forgets them.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }

private:
    std::vector<std::string> lines_;
};
