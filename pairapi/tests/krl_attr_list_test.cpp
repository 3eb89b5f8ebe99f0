/*
 * Exercises the attribute list as an ordered container, as a binary stream and as text, and then
 * the enumerator that hands out lists. The tests build lists through AddItem or RestoreFromBlob
 * and read them back through the interface; for RemoveIndex and the enumerator's Add,
 * ImplementationOf supplies the object behind it. Failures inside a restore or a text dump are
 * also judged by their trace lines, so a TraceCapture has to exist before the call that writes
 * them.
 */
#include "krl_attr_list.h"

#include <gtest/gtest.h>

#include "attr_test_support.h"
#include "krl_attr_list_enum.h"

namespace {

using Lines = std::vector<std::string>;

ComPtr<IKrlAttrList> NewList() {
    ComPtr<IKrlAttrList> list;
    EXPECT_EQ(CreateKrlAttrList(list.Put()), S_OK);
    return list;
}

ComVariant Blob(const KrlBytes& bytes) {
    return Bytes(bytes);
}

// The count starts at -1, so a call that fails without writing it cannot pass for an empty list.
LONG Count(IKrlAttrList* list) {
    LONG count = -1;
    EXPECT_EQ(list->GetCount(&count), S_OK);
    return count;
}

TEST(KrlAttrList, ItemsKeepOrderAndDuplicates) {
    ComPtr<IKrlAttrList> list = NewList();
    EXPECT_EQ(list->AddItem(KrlAttr_SSID, Text(u"first").Get()), S_OK);
    EXPECT_EQ(list->AddItem(KrlAttr_SSID, Text(u"second").Get()), S_OK);
    EXPECT_EQ(Count(list.Get()), 2);
    ComVariant value;
    EXPECT_EQ(list->GetItem(KrlAttr_SSID, value.Ptr()), S_OK);
    EXPECT_EQ(Describe(value.Get()), "BSTR first");
    LONG index = -1;
    // The search begins at the given index, but the result counts from the start of the list:
    // starting at 1 finds the second SSID at 1, not at 0.
    EXPECT_EQ(list->FindItemIndex(1, KrlAttr_SSID, &index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list->FindItemIndex(0, KrlAttr_MACAddress, &index), KrlError_NotFound);
    EXPECT_EQ(list->GetItem(KrlAttr_MACAddress, value.Ptr()), KrlError_NotFound);
    // The variant held "first" before the failed read, so this shows that no old value is left
    // behind.
    EXPECT_EQ(value.Get().vt, VT_EMPTY);

    // Every read is an independent copy.
    ComVariant first;
    list->GetItem(KrlAttr_SSID, first.Ptr());
    ComVariant again;
    list->GetItem(KrlAttr_SSID, again.Ptr());
    // Both copies are still alive here, so different addresses mean separate strings.
    EXPECT_NE(first.Get().bstrVal, again.Get().bstrVal);

    KrlAttr id{};
    // SetIndex replaces the id together with the value: the second SSID becomes a NetworkIndex.
    EXPECT_EQ(list->SetIndex(1, KrlAttr_NetworkIndex, I2(3).Get()), S_OK);
    EXPECT_EQ(list->GetIndex(1, &id, value.Ptr()), S_OK);
    EXPECT_EQ(id, KrlAttr_NetworkIndex);
    EXPECT_EQ(Describe(value.Get()), "I2 3");
}

TEST(KrlAttrList, IndexesCompareUnsigned) {
    ComPtr<IKrlAttrList> list = NewList();
    list->AddItem(KrlAttr_SSID, Text(u"x").Get());
    KrlAttr id{};
    ComVariant value;
    // With one item in the list, 1 is the first index past the end and -1 becomes 0xFFFFFFFF when
    // compared unsigned, so one upper bound check refuses both.
    for (LONG index : {1, -1}) {
        EXPECT_EQ(list->GetIndex(index, &id, value.Ptr()), KrlError_OutOfBounds);
        EXPECT_EQ(list->SetIndex(index, KrlAttr_SSID, value.Get()), KrlError_OutOfBounds);
        LONG found = 7;
        EXPECT_EQ(list->FindItemIndex(index, KrlAttr_SSID, &found), KrlError_NotFound);
        // A failed search overwrites the index with 0, which is also a valid position, so callers
        // must look at the result code first.
        EXPECT_EQ(found, 0);
    }
    EXPECT_EQ(list->GetIndex(0, nullptr, value.Ptr()), E_POINTER);
    EXPECT_EQ(list->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(list->GetItem(KrlAttr_SSID, nullptr), E_POINTER);
    EXPECT_EQ(list->SaveToBlob(nullptr), E_POINTER);
    EXPECT_EQ(list->OutputToString(nullptr), E_POINTER);
    CKrlAttrList* own = ImplementationOf<CKrlAttrList, IKrlAttrList>(list.Get());
    ASSERT_NE(own, nullptr);
    // RemoveIndex answers KrlError_NotFound past the end, where GetIndex and SetIndex answer
    // KrlError_OutOfBounds.
    EXPECT_EQ(own->RemoveIndex(1), KrlError_NotFound);
    EXPECT_EQ(own->RemoveIndex(0), S_OK);
    EXPECT_EQ(Count(list.Get()), 0);
}

TEST(KrlAttrList, BlobsOfEmptyLists) {
    ComPtr<IKrlAttrList> list = NewList();
    // The variant starts as an integer, so VT_EMPTY afterwards proves that SaveToBlob wrote it. An
    // empty list does not survive a round trip: RestoreFromBlob refuses its blob.
    ComVariant blob = I4(1);
    EXPECT_EQ(list->SaveToBlob(blob.Ptr()), S_OK);
    EXPECT_EQ(blob.Get().vt, VT_EMPTY);
    EXPECT_EQ(list->RestoreFromBlob(blob.Get()), E_FAIL);
    EXPECT_EQ(list->RestoreFromBlob(Text(u"1045").Get()), E_FAIL);
    EXPECT_EQ(Count(list.Get()), 0);
}

TEST(KrlAttrList, RestoreCases) {
    // Each stream is a run of items with a two-byte type, a two-byte length, both high byte first,
    // and the value. 1045 is 4165 in decimal, as in the traces. In the second case the length asks
    // for 8 bytes where 4 remain, so no item is added.
    struct Case {
        std::string stream;
        HRESULT result;
        LONG items;
        Lines traces;
    };
    const Case cases[] = {
        {"1045 0004 61626364 FF",
         S_OK,
         1,
         {"CKrlAttrList::RestoreFromBlob, error tlv buffer has bytes left : 1\n"}},
        {"1045 0008 61626364",
         E_FAIL,
         0,
         {"CKrlAttrList::RestoreFromBlob, error tlv item overflows input buffer, attr: 4165, "
          "length: 8\n"}},
        // The items before an overrun stay.
        {"1026 0001 01 1045 0008 6162",
         E_FAIL,
         1,
         {"CKrlAttrList::RestoreFromBlob, error tlv item overflows input buffer, attr: 4165, "
          "length: 8\n"}},
        {"1045 0000", S_OK, 1, {}},
        {"10", S_OK, 0, {"CKrlAttrList::RestoreFromBlob, error tlv buffer has bytes left : 1\n"}},
        // An overrun inside a nested list fails only that list.
        {"100E 0005 1045 0008 61",
         S_OK,
         1,
         {"CKrlAttrList::RestoreFromBlob, error tlv item overflows input buffer, attr: 4165, "
          "length: 8\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        TraceCapture traces;
        ComPtr<IKrlAttrList> list = NewList();
        EXPECT_EQ(list->RestoreFromBlob(Blob(Hex(c.stream)).Get()), c.result);
        EXPECT_EQ(Count(list.Get()), c.items);
        EXPECT_EQ(traces.Take(), c.traces);
    }
}

TEST(KrlAttrList, RestoringTwiceDoublesTheItems) {
    ComPtr<IKrlAttrList> list = NewList();
    const ComVariant blob = Blob(Hex("1026000101 1045000161"));
    EXPECT_EQ(list->RestoreFromBlob(blob.Get()), S_OK);
    // Restoring appends to what the list holds, so 2 + 2 items make 4 and the 10-byte stream is
    // saved as 20 bytes.
    EXPECT_EQ(list->RestoreFromBlob(blob.Get()), S_OK);
    EXPECT_EQ(Count(list.Get()), 4);
    ComVariant saved;
    EXPECT_EQ(list->SaveToBlob(saved.Ptr()), S_OK);
    EXPECT_EQ(Describe(saved.Get()),
              "UI1[] 10260001011045000161102600010110450001"
              "61");
}

TEST(KrlAttrList, CredentialTextForm) {
    ComPtr<IKrlAttrList> credential = NewList();
    credential->AddItem(KrlAttr_NetworkIndex, I2(1).Get());
    credential->AddItem(KrlAttr_SSID, Text(u"HomeNet").Get());
    credential->AddItem(KrlAttr_AuthenticationType, I2(0x20).Get());
    credential->AddItem(KrlAttr_EncryptionType, I2(8).Get());
    credential->AddItem(KrlAttr_NetworkKey, Text(u"correct horse battery").Get());
    credential->AddItem(KrlAttr_MACAddress, Bytes(Hex("0A1B2C3D4E5F")).Get());
    ComPtr<IKrlAttrList> root = NewList();
    root->AddItem(KrlAttr_Credential, Unknown(credential.Get()).Get());

    ComBstr text;
    ASSERT_EQ(root->OutputToString(text.Put()), S_OK);
    // A nested list prints one tab deeper than its own line and closes with a brace at the outer
    // depth.
    EXPECT_EQ(Narrow(text.View()),
              "\tKrlAttr_Credential : {\n"
              "\t\tKrlAttr_NetworkIndex : 0x1\n"
              "\t\tKrlAttr_SSID : HomeNet\n"
              "\t\tKrlAttr_AuthenticationType : WPA2PSK\n"
              "\t\tKrlAttr_EncryptionType : AES\n"
              "\t\tKrlAttr_NetworkKey : [DELETED]\n"
              "\t\tKrlAttr_MACAddress : 0A1B2C3D4E5F\n"
              "\t}\n");
}

// A COM object that does not offer IKrlAttrList, so a list that holds it cannot descend into it.
class ForeignObject final : public ComObject<ForeignObject, IKrlUpnpDevice> {};

TEST(KrlAttrList, AForeignObjectPrintsItsLineOnly) {
    TraceCapture traces;
    ComPtr<IKrlAttrList> list = NewList();
    ComPtr<ForeignObject> foreign = ForeignObject::Create();
    list->AddItem(KrlAttr_Credential, Unknown(static_cast<IKrlUpnpDevice*>(foreign.Get())).Get());
    ComBstr text;
    ASSERT_EQ(list->OutputToString(text.Put()), S_OK);
    EXPECT_EQ(Narrow(text.View()), "\tKrlAttr_Credential : {\n");
    EXPECT_EQ(traces.Take(),
              Lines{"CKrlAttrList::OutputToString, IUnknown queryinterface failed\n"});
    // ...and is left out of the blob.
    ComVariant blob;
    EXPECT_EQ(list->SaveToBlob(blob.Ptr()), S_OK);
    EXPECT_EQ(blob.Get().vt, VT_EMPTY);
}

TEST(KrlAttrListEnum, ReadsEachListOnce) {
    ComPtr<IKrlAttrListEnum> lists;
    ASSERT_EQ(CreateKrlAttrListEnum(lists.Put()), S_OK);
    CKrlAttrListEnum* own = ImplementationOf<CKrlAttrListEnum, IKrlAttrListEnum>(lists.Get());
    ASSERT_NE(own, nullptr);
    ComPtr<IKrlAttrList> first = NewList();
    ComPtr<IKrlAttrList> second = NewList();
    own->Add(first.Get());
    own->Add(second.Get());
    LONG count = 0;
    EXPECT_EQ(lists->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    ComPtr<IKrlAttrList> next;
    EXPECT_EQ(lists->GetNext(next.Put()), S_OK);
    EXPECT_EQ(next.Get(), first.Get());
    EXPECT_EQ(lists->GetNext(next.Put()), S_OK);
    EXPECT_EQ(next.Get(), second.Get());
    // The end is permanent: a second call past it fails in the same way, and the failure clears
    // the pointer that still held the second list.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lists->GetNext(next.Put()), KrlError_NoMoreObjects);
        EXPECT_FALSE(next);
    }
    EXPECT_EQ(lists->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lists->GetNext(nullptr), E_POINTER);
}

}  // namespace
