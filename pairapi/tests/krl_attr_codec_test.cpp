/*
 * Checks the conversion between TLV bytes and VARIANT values in both directions. GetKrlAttrib2 and
 * GetScTlvItem are driven by tables, one value at a time, while BytesToAttrList and
 * AttrListToBytes handle whole streams, nested lists included. A stream is a run of items, each a
 * two-byte id, a two-byte length and the value, high byte first: 1026 0001 01 is
 * KrlAttr_NetworkIndex with value 1. Trace lines count as results, so a TraceCapture is set up
 * before the calls and emptied with Take afterwards. The later tests cover the limits: 65535 bytes
 * in a value and a bounded nesting depth.
 */
#include "krl_attr_codec.h"

#include <gtest/gtest.h>

#include <optional>

#include "attr_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Reader: TLV value bytes of an attribute to a VARIANT.
TEST(KrlAttrCodec, ReaderCases) {
    // `value` is hex in which spaces are allowed, and `expected` is the text Describe gives for
    // the result. `traces` is the complete list of lines, so an empty one means that nothing may
    // be traced.
    struct Case {
        DWORD id;
        std::string value;
        std::string expected;
        Lines traces;
    };
    // Wrong lengths are traced but mostly still give a value. 010203 for a two-byte attribute
    // yields 1, not 0x0102 = 258, and 33 bytes of SSID are kept whole though 32 is the limit.
    // Two-byte numbers are signed (FFFF is -1), a non-zero byte is true, and text ends at the
    // first null. Ids and lengths are traced in hex, so 33 appears as 21. Extensions need their
    // full identifier, 3 bytes for a vendor and 16 for an application; a shorter value gives
    // EMPTY.
    const Case cases[] = {
        {KrlAttr_NetworkIndex, "01", "I2 1", {}},
        {KrlAttr_APChannel, "0006", "I2 6", {}},
        {KrlAttr_APChannel, "FFFF", "I2 -1", {}},
        {KrlAttr_FeatureID, "12345678", "I4 305419896", {}},
        {KrlAttr_ConfigMethods,
         "010203",
         "I2 1",
         {"Invalid Krl length parsed attrib: 1008, length: 3\n"}},
        {KrlAttr_NetworkIndex, "", "I2 0", {"Invalid Krl length parsed attrib: 1026, length: 0\n"}},
        {KrlAttr_RadioEnabled, "01", "BOOL -1", {}},
        {KrlAttr_RadioEnabled, "02", "BOOL -1", {}},
        {KrlAttr_RadioEnabled, "00", "BOOL 0", {}},
        {KrlAttr_RadioEnabled,
         "",
         "BOOL 0",
         {"Invalid Krl length parsed attrib: 1033, length: 0\n"}},
        {KrlAttr_SSID, "616263", "BSTR abc", {}},
        {KrlAttr_SSID, "6162006364", "BSTR ab", {}},
        {KrlAttr_SSID, "80E9", "BSTR \xE2\x82\xAC\xC3\xA9", {}},  // Windows-1252
        {KrlAttr_SSID,
         std::string(66, '6'),
         "BSTR " + std::string(33, 'f'),
         {"Invalid Krl length parsed attrib: 1045, length: 21\n"}},
        {KrlAttr_MACAddress, "001122334455", "UI1[] 001122334455", {}},
        {KrlAttr_MACAddress,
         "0011223344556677",
         "UI1[] 0011223344556677",
         {"Invalid Krl length parsed attrib: 1020, length: 8\n"}},
        {KrlAttr_IdentityProof,
         "AB",
         "UI1[] AB",
         {"Invalid Krl length parsed attrib: 101d, length: 1\n"}},
        {KrlAttr_IdentityProof, "", "EMPTY", {}},
        {0x0003, "00000001", "EMPTY", {"Unknown Krl Attrib in GetKrlAttrib2: 3\n"}},
        {KrlAttr_Credential,
         "1026000101 1045000378797A",
         "{KrlAttr_NetworkIndex=I2 1, KrlAttr_SSID=BSTR xyz}",
         {}},
        {KrlAttr_Credential, "", "{}", {}},
        // The maker's vendor extension holds its own attributes; another vendor's is data.
        {KrlAttr_VendorExtension,
         "0BE7A1 600100020001",
         "{KrlAttr_VendorExtID=I4 780193, KrlAttr_VlxDeviceType=I2 1}",
         {}},
        {KrlAttr_VendorExtension,
         "00372A 100120",
         "{KrlAttr_VendorExtID=I4 14122, KrlAttr_Data=UI1[] 100120}",
         {}},
        {KrlAttr_VendorExtension, "00372A", "{KrlAttr_VendorExtID=I4 14122}", {}},
        {KrlAttr_VendorExtension, "0037", "EMPTY", {}},
        {KrlAttr_ApplicationExtension,
         "000102030405060708090A0B0C0D0E0F 7172",
         "{KrlAttr_ApplicationExtID=UI1[] 000102030405060708090A0B0C0D0E0F, "
         "KrlAttr_Data=UI1[] 7172}",
         {}},
        {KrlAttr_ApplicationExtension, "000102030405060708090A0B0C0D0E", "EMPTY", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.value);
        TraceCapture traces;
        const KrlBytes bytes = Hex(c.value);
        // Starting from 99 gives the EMPTY rows their meaning: a reader that left the variant
        // untouched would show I4 99.
        ComVariant value = I4(99);  // cleared first
        GetKrlAttrib2(c.id, bytes.data(), static_cast<DWORD>(bytes.size()), value.Ptr());
        EXPECT_EQ(Describe(value.Get()), c.expected);
        EXPECT_EQ(traces.Take(), c.traces);
    }
}

// Writer: a VARIANT to TLV value bytes.
TEST(KrlAttrCodec, WriterCases) {
    // Eight characters over the 32 that an SSID may have, for the truncation row.
    const std::u16string forty(40, u's');
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    // Written out, this list is 1026000101, the value expected in the KrlAttr_Credential row.
    list->AddItem(KrlAttr_NetworkIndex, I2(1).Get());
    struct Case {
        DWORD id;
        ComVariant value;
        std::optional<std::string> expected;  // none: nothing produced
        bool no_header;
        Lines traces;
    };
    const std::string invalid = "GetScTlvItem, Invalid var type encountered: ";
    // Integers are fitted to the attribute's width: 0x12348008 keeps its low two bytes 8008, UI1
    // 0x80 widens to 00000080, and I2 -2 widens with its sign to FFFFFFFE. A MAC address of 4
    // bytes is padded with zeros to 6, while one of 8 stays whole. Booleans, strings and lists are
    // strict about the variant type: a mismatch produces nothing and traces the type number, such
    // as 2 for VT_I2 or 8 for VT_BSTR.
    Case cases[] = {
        {KrlAttr_NetworkIndex, I4(1), "01", false, {}},
        {KrlAttr_NetworkIndex, UI1(0xFE), "FE", false, {}},
        {KrlAttr_APChannel, I2(-1), "FFFF", false, {}},
        {KrlAttr_ConfigMethods, I4(0x12348008), "8008", false, {}},
        {KrlAttr_FeatureID, UI1(0x80), "00000080", false, {}},
        {KrlAttr_FeatureID, I2(-2), "FFFFFFFE", false, {}},
        {KrlAttr_VendorExtID, I4(0x0BE7A1), "0BE7A1", true, {}},
        {KrlAttr_RadioEnabled, Bool(VARIANT_TRUE), "01", false, {}},
        {KrlAttr_RadioEnabled, Bool(VARIANT_FALSE), "00", false, {}},
        {KrlAttr_RadioEnabled,
         I2(1),
         std::nullopt,
         false,
         {invalid + "2, for attrib: KrlAttr_RadioEnabled\n"}},
        {KrlAttr_SSID, Text(u"\u20ACab"), "806162", false, {}},
        {KrlAttr_SSID,
         Text(forty),
         [] {
             // The 40 characters cut to 32, with 's' being 0x73.
             std::string hex;
             for (int i = 0; i < 32; ++i)
                 hex += "73";
             return hex;
         }(),
         false,
         {"GetScTlvItem: string exceeds legal length: 40, truncating\n"}},
        {KrlAttr_SSID, I4(5), std::nullopt, false, {invalid + "3, for attrib: KrlAttr_SSID\n"}},
        {KrlAttr_MACAddress, Bytes(Hex("01020304")), "010203040000", false, {}},
        {KrlAttr_MACAddress, Bytes(Hex("0102030405060708")), "0102030405060708", false, {}},
        {KrlAttr_IdentityProof, Bytes(Hex("AA")), "AA", false, {}},
        {KrlAttr_Data, Bytes(Hex("AABB")), "AABB", true, {}},
        {KrlAttr_Credential,
         Unknown(static_cast<IKrlAttrList*>(list.Get())),
         "1026000101",
         false,
         {}},
        {KrlAttr_Credential,
         Text(u"x"),
         std::nullopt,
         false,
         {invalid + "8, for attrib: KrlAttr_Credential\n"}},
        {0x0003, I4(1), std::nullopt, false, {"Unknown Krl Attrib in GetScTlvItem: 3\n"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.id);
        TraceCapture traces;
        KrlBytes out;
        // Starts as the opposite of the expected flag, so the writer must set it in both
        // directions; a flag left alone fails the comparison below.
        bool no_header = !c.no_header;
        const bool produced = GetScTlvItem(c.id, c.value.Get(), &out, &no_header);
        EXPECT_EQ(produced, c.expected.has_value());
        if (c.expected) {
            // The expected text goes through Hex and back, so its spacing and letter case do not
            // matter.
            EXPECT_EQ(ToHex(out), ToHex(Hex(*c.expected)));
            EXPECT_EQ(no_header, c.no_header);
        }
        EXPECT_EQ(traces.Take(), c.traces);
    }
}

// The id on the wire has 16 bits, so KrlAttr_Rssi is written as 0003 and does not survive a round
// trip. Reading it back finds the unknown attribute 3.
TEST(KrlAttrCodec, LocalAttributesSaveUnderTheirLowSixteenBits) {
    TraceCapture traces;
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    list->AddItem(KrlAttr_Rssi, I4(-40).Get());
    KrlBytes bytes;
    ASSERT_TRUE(AttrListToBytes(list.Get(), &bytes));
    // Id 0003, length 0004, then -40 as a four-byte two's complement number.
    EXPECT_EQ(ToHex(bytes), "00030004FFFFFFD8");
    ComPtr<IKrlAttrList> restored;
    EXPECT_TRUE(BytesToAttrList(restored.Put(), bytes.data(), static_cast<DWORD>(bytes.size())));
    ComVariant value;
    // The unknown attribute still takes a place in the list: GetItem succeeds, but the value is
    // empty.
    EXPECT_EQ(restored->GetItem(static_cast<KrlAttr>(3), value.Ptr()), S_OK);
    EXPECT_EQ(value.Get().vt, VT_EMPTY);
    EXPECT_EQ(traces.Take(), Lines{"Unknown Krl Attrib in GetKrlAttrib2: 3\n"});
}

// A TLV length field holds at most 65535: a longer value is left out, the rest still written.
TEST(KrlAttrCodec, WriterRefusesValuesOverSixtyFiveThousandFiveHundredThirtyFiveBytes) {
    TraceCapture traces;
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    // 65535 bytes is the largest value that fits and 65536 the first that does not. The small item
    // added last shows that writing goes on after the one left out.
    list->AddItem(KrlAttr_X509Certificate, Bytes(KrlBytes(65535, 0xAB)).Get());
    list->AddItem(KrlAttr_IdentityProof, Bytes(KrlBytes(65536, 0xCD)).Get());
    list->AddItem(KrlAttr_NetworkIndex, I2(1).Get());
    KrlBytes bytes;
    ASSERT_TRUE(AttrListToBytes(list.Get(), &bytes));
    // A 4-byte header with its 65535 bytes, then 5 bytes for the network index item (4 of header,
    // 1 of value).
    ASSERT_EQ(bytes.size(), 4u + 65535u + 5u);
    EXPECT_EQ(ToHex(KrlBytes(bytes.begin(), bytes.begin() + 4)), "104CFFFF");
    EXPECT_EQ(ToHex(KrlBytes(bytes.end() - 5, bytes.end())), "1026000101");
    EXPECT_EQ(traces.Take(),
              Lines{"CKrlAttrList::WriteTlvs, value of attrib 101d is 65536 bytes, longer than a "
                    "tlv can hold\n"});

    // A nested list whose stream outgrows a TLV is left out the same way.
    ComPtr<CKrlAttrList> outer = CKrlAttrList::Create();
    ComPtr<CKrlAttrList> inner = CKrlAttrList::Create();
    // The certificate alone is allowed, but with its header the inner stream is 65539 bytes, too
    // long to be the value of the credential around it.
    inner->AddItem(KrlAttr_X509Certificate, Bytes(KrlBytes(65535, 0xAB)).Get());
    outer->AddItem(KrlAttr_Credential, Unknown(static_cast<IKrlAttrList*>(inner.Get())).Get());
    bytes.clear();
    // Leaving out the only item is still a success, with an empty stream as the result.
    ASSERT_TRUE(AttrListToBytes(outer.Get(), &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(traces.Take().size(), 1u);
}

// Nested credentials `levels` deep, each holding the next.
KrlBytes NestedCredentials(int levels) {
    // The innermost content is 5 bytes and each level adds a 4-byte header, so 5000 levels make
    // 20005 bytes, which the two-byte length field can still express.
    KrlBytes bytes = Hex("1026000101");
    for (int i = 0; i < levels; ++i) {
        // Id 100E, then the size of what has been built so far, high byte first. The first round
        // gives 100E 0005 1026000101.
        KrlBytes outer = {0x10, 0x0E, static_cast<BYTE>(bytes.size() >> 8),
                          static_cast<BYTE>(bytes.size())};
        outer.insert(outer.end(), bytes.begin(), bytes.end());
        bytes = outer;
    }
    return bytes;
}

// Counts how many credentials lie inside one another, following KrlAttr_Credential until a list
// has none. The recursion has no limit of its own, so it suits parsed lists, whose depth is
// bounded, and not a list that contains itself.
int NestingOf(IKrlAttrList* list) {
    ComVariant value;
    if (list->GetItem(KrlAttr_Credential, value.Ptr()) != S_OK)
        return 0;
    ComPtr<IKrlAttrList> nested;
    value.Get().punkVal->QueryInterface(IID_IKrlAttrList, nested.PutVoid());
    return 1 + NestingOf(nested.Get());
}

TEST(KrlAttrCodec, NestedListsAreParsedToABoundedDepth) {
    TraceCapture traces;
    // Exactly at the limit everything is kept: no trace, the full depth, and the same bytes when
    // written back.
    const KrlBytes allowed = NestedCredentials(kMaxKrlAttrListDepth);
    ComPtr<IKrlAttrList> list;
    ASSERT_TRUE(BytesToAttrList(list.Put(), allowed.data(), static_cast<DWORD>(allowed.size())));
    EXPECT_EQ(NestingOf(list.Get()), kMaxKrlAttrListDepth);
    EXPECT_TRUE(traces.Take().empty());
    KrlBytes written;
    ASSERT_TRUE(AttrListToBytes(list.Get(), &written));
    EXPECT_EQ(written, allowed);

    // One level more: the deepest list is refused and stays empty. Deep input does not recurse
    // without bound.
    for (int levels : {kMaxKrlAttrListDepth + 1, 5000}) {
        const KrlBytes deep = NestedCredentials(levels);
        ComPtr<IKrlAttrList> refused;
        BytesToAttrList(refused.Put(), deep.data(), static_cast<DWORD>(deep.size()));
        // One more than the limit, because the refused list still exists as an empty item in its
        // parent. With a limit of 8, both 9 and 5000 levels count 9.
        EXPECT_EQ(NestingOf(refused.Get()), kMaxKrlAttrListDepth + 1);
        // A single line even for 5000 levels: parsing does not go on below the refused list.
        EXPECT_EQ(traces.Take(),
                  Lines{"CKrlAttrList::RestoreFromBlob, error attribute lists nested deeper than 8 "
                        "levels\n"});
    }
}

TEST(KrlAttrCodec, WriterAndTextFormStopAtTheDepthBoundOnACycle) {
    TraceCapture traces;
    ComPtr<CKrlAttrList> list = CKrlAttrList::Create();
    list->AddItem(KrlAttr_NetworkIndex, I2(1).Get());
    // The list now holds itself as its second item, index 1, which is the one removed at the end.
    // Without a depth bound, writing it or turning it into text would never finish.
    list->AddItem(KrlAttr_Credential, Unknown(static_cast<IKrlAttrList*>(list.Get())).Get());
    KrlBytes bytes;
    ASSERT_TRUE(AttrListToBytes(list.Get(), &bytes));
    EXPECT_FALSE(bytes.empty());
    ComBstr text;
    // The text form must also come to an end and report success. The traces of both calls are only
    // required to exist, not compared line by line.
    EXPECT_EQ(list->OutputToString(text.Put()), S_OK);
    EXPECT_FALSE(traces.Take().empty());
    // Break the cycle so that the list is freed.
    list->RemoveIndex(1);
}

TEST(KrlAttrCodec, ExtensionsWriteBackToTheSameBytes) {
    // One stream for the maker's extension, one for another vendor's and one for an application's.
    // The lengths cover identifier and content: 0009 is 3 + 6, 0006 is 3 + 3, and 0012 is 16 + 2 =
    // 18.
    for (const char* stream : {"1049 0009 0BE7A1 600100020001", "1049 0006 00372A 100120",
                               "1058 0012 000102030405060708090A0B0C0D0E0F 7172"}) {
        SCOPED_TRACE(stream);
        const KrlBytes bytes = Hex(stream);
        ComPtr<IKrlAttrList> list;
        ASSERT_TRUE(BytesToAttrList(list.Put(), bytes.data(), static_cast<DWORD>(bytes.size())));
        KrlBytes written;
        ASSERT_TRUE(AttrListToBytes(list.Get(), &written));
        EXPECT_EQ(ToHex(written), ToHex(bytes));
    }
}

TEST(KrlAttrCodec, ListConversionsRefuseOtherImplementationsAndEmptyInput) {
    // Filled beforehand, so that the empty result below shows the output was cleared. A null list
    // counts as success with no bytes.
    KrlBytes bytes = {1, 2};
    EXPECT_TRUE(AttrListToBytes(nullptr, &bytes));
    EXPECT_TRUE(bytes.empty());
    ComPtr<IKrlAttrList> list;
    // Empty input is reported as a failure, yet the caller still receives a list, one with no
    // items. The count starts at -1 so that the 0 must come from GetCount.
    EXPECT_FALSE(BytesToAttrList(list.Put(), nullptr, 0));
    ASSERT_TRUE(list);
    LONG count = -1;
    list->GetCount(&count);
    EXPECT_EQ(count, 0);

    // Both ends of the accepted range, 4 and 15, and the neighbours just outside it, 3 and 16,
    // which map to KrlMsgType_None.
    EXPECT_EQ(ToKrlMessageType(4), KrlMsgType_M1);
    EXPECT_EQ(ToKrlMessageType(15), KrlMsgType_WSC_DONE);
    EXPECT_EQ(ToKrlMessageType(3), KrlMsgType_None);
    EXPECT_EQ(ToKrlMessageType(16), KrlMsgType_None);

    // SafeArrayToBytes takes only a one-dimensional byte array.
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    ComVariant matrix;
    matrix.Get().vt = VT_ARRAY | VT_UI1;
    matrix.Get().parray = SafeArrayCreate(VT_UI1, 2, bounds);
    SafeArrayToBytes(matrix.Get(), &bytes);
    EXPECT_TRUE(bytes.empty());
    ComVariant words;
    words.Get().vt = VT_ARRAY | VT_I4;
    words.Get().parray = SafeArrayCreateVector(VT_I4, 0, 2);
    SafeArrayToBytes(words.Get(), &bytes);
    EXPECT_TRUE(bytes.empty());
}

TEST(KrlAttrCodec, DescriptorTable) {
    // Adding or removing a row of the table means changing this count.
    EXPECT_EQ(KrlAttrDescriptors().size(), 94u);
    const KrlAttrDescriptor* ssid = FindKrlAttrDescriptor(KrlAttr_SSID);
    ASSERT_NE(ssid, nullptr);
    EXPECT_EQ(std::u16string(ssid->name), u"KrlAttr_SSID");
    EXPECT_EQ(ssid->type, KrlAttrValType_String);
    EXPECT_EQ(ssid->length, 32u);
    // An id that has no row of its own gives null.
    EXPECT_EQ(FindKrlAttrDescriptor(KrlAttr_StartVeltrixKrlAttr), nullptr);
    // Comparing addresses instead of contents also catches two rows with the same id, since the
    // lookup can return only one of them.
    for (const KrlAttrDescriptor& row : KrlAttrDescriptors()) {
        EXPECT_EQ(FindKrlAttrDescriptor(row.id), &row) << Narrow(row.name);
    }
}

}  // namespace
