/*
 * Checks safe arrays from creation to destruction: bounds, element addressing, locking and
 * copying. The tests write through the element calls and read the raw storage, or the other way
 * round, which ties the index arithmetic to the memory layout. Later tests turn to ownership:
 * arrays of strings and variants hold their own copies, so every string made or fetched here is
 * freed separately from the array.
 */
#include "com/safearray.h"

#include <gtest/gtest.h>

#include "com/variant.h"

namespace {

TEST(SafeArray, VectorBoundsAndData) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 3, 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_UI1);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 3);
    // Four elements from 3 end at 3 + 4 - 1 = 6.
    EXPECT_EQ(upper, 6);
    // Dimensions are numbered from 1, so a vector has no dimension 2.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);

    BYTE value = 0xAB;
    const LONG index = 5;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), S_OK);
    const LONG outside = 7;
    EXPECT_EQ(SafeArrayPutElement(array, &outside, &value), DISP_E_BADINDEX);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    // Index 5 with lower bound 3 lands at offset 5 - 3 = 2.
    EXPECT_EQ(static_cast<BYTE*>(data)[2], 0xAB);
    // Access to the data holds a lock, and destruction is refused until it is given back; the
    // array stays usable after the refusal.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, TwoDimensionsKeepWindowsBoundOrder) {
    // Left dimension 2 elements from 0, right dimension 3 elements from 10.
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->rgsabound[0].lLbound, 10);  // stored rightmost first
    LONG lower = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), S_OK);
    EXPECT_EQ(lower, 10);
    // Indices rightmost first; the rightmost dimension varies fastest.
    const LONG indices[2] = {11, 1};
    LONG value = 42;
    EXPECT_EQ(SafeArrayPutElement(array, indices, &value), S_OK);
    // Offset (11 - 10) + (1 - 0) * 3 = 4: the row length of 3 comes from the right dimension.
    EXPECT_EQ(static_cast<LONG*>(array->pvData)[1 + 1 * 3], 42);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, PlainElementsAreCopiedWithTheirBounds) {
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* numbers = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(numbers, nullptr);
    for (LONG i = 0; i < 6; ++i)
        static_cast<LONG*>(numbers->pvData)[i] = 100 + i;
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(numbers, &copy), S_OK);
    ASSERT_NE(copy->pvData, numbers->pvData);
    EXPECT_EQ(SafeArrayGetDim(copy), 2u);
    LONG lower = 0;
    EXPECT_EQ(SafeArrayGetLBound(copy, 2, &lower), S_OK);
    EXPECT_EQ(lower, 10);
    // The highest index of both dimensions: offset (12 - 10) + 1 * 3 = 5, which holds 100 + 5.
    const LONG last[2] = {12, 1};
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(copy, last, &value), S_OK);
    EXPECT_EQ(value, 105);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);

    // An array without elements must still be copied to a real array, not to null.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_EQ(SafeArrayCopy(empty, &copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rgsabound[0].cElements, 0u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

TEST(SafeArray, ElementsAreOwnedAndCopiedDeeply) {
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR text = SysAllocString(u"first");
    const LONG index = 0;
    // A BSTR is passed as the pointer itself, while numbers and variants are passed by address.
    EXPECT_EQ(SafeArrayPutElement(texts, &index, text), S_OK);
    SysFreeString(text);  // the array holds its own copy
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(texts, &copy), S_OK);
    BSTR original = static_cast<BSTR*>(texts->pvData)[0];
    BSTR copied = static_cast<BSTR*>(copy->pvData)[0];
    EXPECT_NE(original, copied);
    EXPECT_EQ(std::u16string(copied), u"first");
    // The fetched string is a further copy that belongs to the caller, so it is freed here and the
    // array's destruction does not touch it.
    BSTR fetched = nullptr;
    EXPECT_EQ(SafeArrayGetElement(copy, &index, &fetched), S_OK);
    EXPECT_EQ(std::u16string(fetched), u"first");
    SysFreeString(fetched);
    EXPECT_EQ(SafeArrayDestroy(texts), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    ComVariant inner;
    inner.Get().vt = VT_BSTR;
    inner.Get().bstrVal = SysAllocString(u"nested");
    EXPECT_EQ(SafeArrayPutElement(variants, &index, inner.Ptr()), S_OK);
    SAFEARRAY* variants_copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(variants, &variants_copy), S_OK);
    const VARIANT& cell = static_cast<VARIANT*>(variants_copy->pvData)[0];
    EXPECT_EQ(cell.vt, VT_BSTR);
    // The string inside the variant is duplicated as well. A shared pointer would be freed by both
    // the array and inner's destructor.
    EXPECT_NE(cell.bstrVal, inner.Get().bstrVal);
    EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
    EXPECT_EQ(SafeArrayDestroy(variants_copy), S_OK);

    // A record vector needs a record description, which this call has no parameter for.
    EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);
}

}  // namespace
