/*
 * Checks the GUID helpers against one sample constant: its binary fields, its conversion to braced
 * text by two routes, and the parse back from text. The first test pins the layout down field by
 * field, and the parse cases then compare whole values with the same constant.
 */
#include "com/guid.h"

#include <gtest/gtest.h>

namespace {

constexpr GUID kSample = MakeGuid("5DBA7557-EEFD-40CD-9354-6FD416D08496");

TEST(Guid, LiteralLayoutAndTextForm) {
    EXPECT_EQ(kSample.Data1, 0x5DBA7557u);
    EXPECT_EQ(kSample.Data2, 0xEEFDu);
    EXPECT_EQ(kSample.Data3, 0x40CDu);
    // Data4 keeps the bytes in text order, so the group 9354 gives 0x93, 0x54 first.
    const BYTE tail[8] = {0x93, 0x54, 0x6F, 0xD4, 0x16, 0xD0, 0x84, 0x96};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kSample.Data4[i], tail[i]);
    EXPECT_EQ(GuidToString(kSample), u"{5DBA7557-EEFD-40CD-9354-6FD416D08496}");

    // The braced text has 38 characters and a terminating null, so 39 is the smallest size that
    // works; with 38 the call returns 0.
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{5DBA7557-EEFD-40CD-9354-6FD416D08496}");
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
}

TEST(Guid, ParsingTheTextForm) {
    struct Case {
        const char16_t* text;
        bool parses;
    };
    const Case cases[] = {
        {u"{5DBA7557-EEFD-40CD-9354-6FD416D08496}", true},
        {u"{5dba7557-eefd-40cd-9354-6fd416d08496}", true},
        {u"5DBA7557-EEFD-40CD-9354-6FD416D08496", false},     // no braces
        {u"{5DBA7557-EEFD-40CD-9354-6FD416D0849}", false},    // one digit short
        {u"{5DBA7557-EEFD-40CD-9354-6FD416D084961}", false},  // one digit more
        {u"{5DBA7557+EEFD-40CD-9354-6FD416D08496}", false},   // no dash
        {u"{5DBA755G-EEFD-40CD-9354-6FD416D08496}", false},   // not hexadecimal
        {u"{5DBA7557-EEFD-40CD-9354-6FD416D0849\u0663}", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Starts as the sample, so a refused text is seen to overwrite it with GUID_NULL.
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.parses ? S_OK : CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, c.parses ? kSample : GUID_NULL);
    }
}

}  // namespace
