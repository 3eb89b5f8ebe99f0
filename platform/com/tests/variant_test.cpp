/*
 * Checks who owns the value in a VARIANT when it is copied or cleared. Copies are made through
 * ComVariant, whose destructor releases what it holds, while the clearing tests use plain VARIANTs
 * and call VariantClear themselves. FakeObject's counter and destruction flag make the interface
 * references visible.
 */
#include "com/variant.h"

#include <gtest/gtest.h>

#include "fake_object.h"

namespace {

TEST(Variant, CopyIsDeepForTextsAndArraysAndReferencesInterfaces) {
    ComVariant text;
    text.Get().vt = VT_BSTR;
    text.Get().bstrVal = SysAllocString(u"ssid");
    ComVariant text_copy = text;
    EXPECT_EQ(text_copy.Get().vt, VT_BSTR);
    EXPECT_NE(text_copy.Get().bstrVal, text.Get().bstrVal);
    EXPECT_EQ(std::u16string(text_copy.Get().bstrVal), u"ssid");

    ComVariant array;
    array.Get().vt = VT_ARRAY | VT_UI1;
    array.Get().parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    static_cast<BYTE*>(array.Get().parray->pvData)[1] = 0x5A;
    ComVariant array_copy = array;
    ASSERT_NE(array_copy.Get().parray, array.Get().parray);
    // Changing the source after the copy shows that the two arrays share no storage.
    static_cast<BYTE*>(array.Get().parray->pvData)[1] = 0;
    EXPECT_EQ(static_cast<BYTE*>(array_copy.Get().parray->pvData)[1], 0x5A);

    bool destroyed = false;
    ComPtr<FakeObject> object = FakeObject::Create(&destroyed);
    {
        ComVariant unknown;
        unknown.Get().vt = VT_UNKNOWN;
        unknown.Get().punkVal = static_cast<ITestThing*>(object.Get());
        // The raw pointer stored above carries no reference, so this one is added for the
        // variant's destructor to release.
        object->AddRef();
        ComVariant unknown_copy = unknown;
        // One reference each for object, unknown and unknown_copy.
        EXPECT_EQ(object->References(), 3u);
    }
    EXPECT_EQ(object->References(), 1u);
    object.Reset();
    EXPECT_TRUE(destroyed);
}

TEST(Variant, ClearReleasesOwnedValuesOnly) {
    bool destroyed = false;
    ComPtr<FakeObject> object = FakeObject::Create(&destroyed);
    VARIANT by_reference;
    VariantInit(&by_reference);
    BSTR text = SysAllocString(u"kept");
    by_reference.vt = VT_BYREF | VT_BSTR;
    by_reference.pbstrVal = &text;
    EXPECT_EQ(VariantClear(&by_reference), S_OK);
    EXPECT_EQ(by_reference.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(text), u"kept");  // not freed
    SysFreeString(text);

    VARIANT owned;
    VariantInit(&owned);
    owned.vt = VT_UNKNOWN;
    // Detach hands over the only reference without releasing it, so clearing the variant destroys
    // the object.
    owned.punkVal = static_cast<ITestThing*>(object.Detach());
    EXPECT_EQ(VariantClear(&owned), S_OK);
    EXPECT_TRUE(destroyed);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    VARIANT target;
    VariantInit(&target);
    EXPECT_EQ(VariantCopy(&target, &bad), DISP_E_BADVARTYPE);
    // A refused copy leaves the target empty, not marked with the bad type.
    EXPECT_EQ(target.vt, VT_EMPTY);
}

}  // namespace
