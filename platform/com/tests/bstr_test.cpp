/*
 * Checks BSTR allocation, lengths and null handling, then the copy and hand-over behaviour of
 * ComBstr. Strings obtained raw or through Detach are freed by the tests themselves.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The length prefix lies in the four bytes before the text and counts bytes without the
// terminator: 7 characters make 14.
TEST(Bstr, LayoutAndLengths) {
    BSTR text = SysAllocString(u"Pairapi");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(SysStringByteLen(text), 14u);
    DWORD prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(text) - 4, 4);
    EXPECT_EQ(prefix, 14u);
    EXPECT_EQ(text[7], 0);
    SysFreeString(text);

    // Embedded zeros count; an odd byte length is kept and terminated.
    BSTR counted = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(counted), 3u);
    SysFreeString(counted);
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Three bytes hold one whole 16-bit character, as the length in characters rounds down.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[3], 0);
    SysFreeString(bytes);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, OwnerCopiesAndReplaces) {
    ComBstr first(u"one");
    ComBstr copy = first;
    // Different pointers show that copying duplicates the text, which is why replacing the copy's
    // text leaves `first` unchanged.
    EXPECT_NE(copy.Get(), first.Get());
    EXPECT_EQ(copy.View(), u"one");
    *copy.Put() = SysAllocString(u"two");
    EXPECT_EQ(copy.View(), u"two");
    EXPECT_EQ(first.View(), u"one");
    BSTR raw = copy.Detach();
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(copy.View(), u"");
    SysFreeString(raw);
    BSTR replaced = SysAllocString(u"x");
    // SysReAllocString replaces the pointer in place, so only the new string is freed afterwards.
    EXPECT_TRUE(SysReAllocString(&replaced, u"longer"));
    EXPECT_EQ(std::u16string(replaced), u"longer");
    SysFreeString(replaced);
}

}  // namespace
