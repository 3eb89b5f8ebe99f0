// SaveToBlob and RestoreFromBlob over attributes captured from real peers (fixtures/README.md).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "attr_test_support.h"

namespace {

// A file that cannot be opened gives an empty result rather than an error, so the tests assert
// that the bytes are not empty before they use them.
KrlBytes ReadFixture(const char* name) {
    std::ifstream file(std::string(KRL_FIXTURES) + "/" + name, std::ios::binary);
    return KrlBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The checks here are EXPECT, since ASSERT cannot be used in a function that returns a value. The
// list comes back even when the restore failed, and the tests go on with what it holds.
ComPtr<IKrlAttrList> Restore(const KrlBytes& bytes) {
    ComPtr<IKrlAttrList> list;
    EXPECT_EQ(CreateKrlAttrList(list.Put()), S_OK);
    EXPECT_EQ(list->RestoreFromBlob(Bytes(bytes).Get()), S_OK);
    return list;
}

KrlBytes Save(IKrlAttrList* list) {
    ComVariant blob;
    EXPECT_EQ(list->SaveToBlob(blob.Ptr()), S_OK);
    KrlBytes bytes;
    SafeArrayToBytes(blob.Get(), &bytes);
    return bytes;
}

TEST(KrlAttrFixtures, CredentialRoundTripsByteExact) {
    TraceCapture traces;
    const KrlBytes captured = ReadFixture("credential.bin");
    ASSERT_FALSE(captured.empty());
    ComPtr<IKrlAttrList> root = Restore(captured);
    EXPECT_EQ(ToHex(Save(root.Get())), ToHex(captured));
    // An empty trace adds to the equal bytes: the restore reported neither leftover bytes nor an
    // overrun.
    EXPECT_TRUE(traces.Take().empty());

    ComVariant credential;
    ASSERT_EQ(root->GetItem(KrlAttr_Credential, credential.Ptr()), S_OK);
    const std::string items = Describe(credential.Get());
    EXPECT_NE(items.find("KrlAttr_SSID=BSTR KrlFixtureNet"), std::string::npos) << items;
    EXPECT_NE(items.find("KrlAttr_AuthenticationType=I2 32"), std::string::npos) << items;
    EXPECT_NE(items.find("KrlAttr_EncryptionType=I2 8"), std::string::npos) << items;

    // The text form masks the key that the credential carries.
    ComBstr text;
    ASSERT_EQ(root->OutputToString(text.Put()), S_OK);
    const std::string shown = Narrow(text.View());
    EXPECT_EQ(shown.find("fixture-passphrase-1"), std::string::npos);
    EXPECT_NE(shown.find("\t\tKrlAttr_NetworkKey : [DELETED]\n"), std::string::npos) << shown;
    // The closing line is three characters long, so finding it at size - 3 means that nothing
    // follows it.
    EXPECT_EQ(shown.rfind("\t}\n"), shown.size() - 3);
}

TEST(KrlAttrFixtures, M1RoundTripsByteExact) {
    TraceCapture traces;
    const KrlBytes captured = ReadFixture("m1.bin");
    ASSERT_FALSE(captured.empty());
    ComPtr<IKrlAttrList> m1 = Restore(captured);
    EXPECT_EQ(ToHex(Save(m1.Get())), ToHex(captured));
    EXPECT_TRUE(traces.Take().empty());

    ComVariant type;
    ASSERT_EQ(m1->GetItem(KrlAttr_MessageType, type.Ptr()), S_OK);
    EXPECT_EQ(Describe(type.Get()), "I2 4");
    ComVariant key;
    ASSERT_EQ(m1->GetItem(KrlAttr_PublicKey, key.Ptr()), S_OK);
    KrlBytes key_bytes;
    SafeArrayToBytes(key.Get(), &key_bytes);
    // 192 bytes are 1536 bits, the size of the Diffie-Hellman group that Wi-Fi Simple
    // Configuration uses.
    EXPECT_EQ(key_bytes.size(), 192u);
    // hostapd's Wi-Fi Alliance vendor extension is another vendor's: kept as data.
    ComVariant extension;
    ASSERT_EQ(m1->GetItem(KrlAttr_VendorExtension, extension.Ptr()), S_OK);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // text and leaves the data bytes open. 14122 is 0x00372A.
    EXPECT_EQ(Describe(extension.Get()).rfind("{KrlAttr_VendorExtID=I4 14122, KrlAttr_Data=", 0),
              0u);
    ComVariant name;
    ASSERT_EQ(m1->GetItem(KrlAttr_DeviceName, name.Ptr()), S_OK);
    EXPECT_EQ(Describe(name.Get()), "BSTR Fixture AP");
}

}  // namespace
