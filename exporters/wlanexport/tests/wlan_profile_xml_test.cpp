// The profile document: one per row of the authentication and encryption tables, parsed by
// libxml2 and compared with its golden file; the escapes, the code page's bytes in the hex forms,
// the key index rules, and the refusals of what the document cannot carry.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "nw_trace.h"
#include "storebase_testing/store_fakes.h"
#include "win32/text.h"
#include "wlan/wlanapi.h"
#include "wlan_profile_xml.h"

namespace {

struct CredentialValues {
    std::u16string ssid;
    // An absent optional leaves the attribute out of the credential, which is different from
    // setting it to a value.
    std::optional<SHORT> authentication;
    std::optional<SHORT> encryption;
    std::u16string key;
    std::optional<SHORT> key_index;
};

ComPtr<CFakeCredential> MakeCredential(const CredentialValues& values) {
    ComPtr<CFakeCredential> credential = CFakeCredential::Create();
    credential->SetText(KrlAttr_SSID, values.ssid);
    if (values.authentication)
        credential->SetShort(KrlAttr_AuthenticationType, *values.authentication);
    if (values.encryption)
        credential->SetShort(KrlAttr_EncryptionType, *values.encryption);
    // An empty key means no key attribute, as for an open network; the SSID is set even when
    // empty.
    if (!values.key.empty())
        credential->SetText(KrlAttr_NetworkKey, values.key);
    if (values.key_index)
        credential->SetShort(KrlAttr_NetworkKeyIndex, *values.key_index);
    return credential;
}

ProfileDocument Build(const CredentialValues& values, ProfileKey key = ProfileKey::Real) {
    // The temporary credential lives until the call has returned, and the document holds its own
    // text, so nothing dangles.
    return BuildWlanProfileXml(MakeCredential(values).Get(), key);
}

// The document parsed by libxml2: the texts of the elements named `name`, in document order.
class ParsedDocument {
public:
    explicit ParsedDocument(const std::u16string& text) : utf8_(Utf16ToUtf8(text)) {
        // utf8_ is declared before document_ and so is already filled here. XML_PARSE_NONET keeps
        // the parser off the network, and a document that is not well-formed gives null.
        document_ = xmlReadMemory(utf8_.data(), static_cast<int>(utf8_.size()), "profile.xml",
                                  nullptr, XML_PARSE_NONET);
    }
    ~ParsedDocument() { xmlFreeDoc(document_); }
    // The destructor frees the tree, so a copy would free it twice.
    ParsedDocument(const ParsedDocument&) = delete;
    ParsedDocument& operator=(const ParsedDocument&) = delete;

    bool WellFormed() const { return document_ != nullptr; }
    std::string RootNamespace() const {
        // Null after a failed parse, which the next line turns into an empty namespace.
        xmlNode* root = xmlDocGetRootElement(document_);
        return root && root->ns ? reinterpret_cast<const char*>(root->ns->href) : "";
    }
    std::vector<std::string> Texts(const char* name) const {
        std::vector<std::string> texts;
        Collect(xmlDocGetRootElement(document_), name, texts);
        return texts;
    }

private:
    // Walks siblings in the loop and children by recursion, visiting a parent before its children,
    // which gives document order. Only the local name is compared, so the default namespace on the
    // root does not matter.
    static void Collect(xmlNode* node, const char* name, std::vector<std::string>& texts) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (std::string(reinterpret_cast<const char*>(node->name)) == name) {
                // libxml2 allocates this string for the caller, so it is copied and then freed
                // with xmlFree.
                xmlChar* content = xmlNodeGetContent(node);
                texts.emplace_back(reinterpret_cast<const char*>(content));
                xmlFree(content);
            }
            Collect(node->children, name, texts);
        }
    }

    std::string utf8_;
    xmlDoc* document_ = nullptr;
};

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as empty, so a missing golden file shows up as a
    // difference.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct GoldenRow {
    const char* golden;
    CredentialValues values;
    const char* key_material;  // as the document carries it
};

// Every authentication row and every encryption row of the tables, each in one document.
const GoldenRow kGoldenRows[] = {
    {"open_none", {u"Home", 1, 1, u"", std::nullopt}, nullptr},
    {"open_wep", {u"Home", 1, 2, u"abcde", std::nullopt}, "6162636465"},
    {"shared_wep", {u"Home", 4, 2, u"0123456789abc", 3}, "30313233343536373839616263"},
    {"wpapsk_tkip", {u"Home", 2, 4, u"passphrase-1", std::nullopt}, "passphrase-1"},
    {"wpa2psk_aes", {u"Home", 32, 8, u"passphrase", std::nullopt}, "passphrase"},
    {"wpa2psk_aes_hex",
     {u"Home", 32, 8, std::u16string(64, u'a'), std::nullopt},
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
};

TEST(WlanProfileXml, EachTableRowGivesAWellFormedDocumentEqualToItsGoldenFile) {
    for (const GoldenRow& row : kGoldenRows) {
        const ProfileDocument document = Build(row.values);
        ASSERT_EQ(document.result, ProfileBuild::Built) << row.golden;
        ParsedDocument parsed(document.text);
        ASSERT_TRUE(parsed.WellFormed()) << row.golden;
        EXPECT_EQ(Utf8ToUtf16(parsed.RootNamespace()), WLAN_PROFILE_NAMESPACE_V1);
        // The network's name appears twice, as the profile's name and inside SSID; hex is the
        // bytes of "Home": 48, 6F, 6D, 65.
        EXPECT_EQ(parsed.Texts("name"), (std::vector<std::string>{"Home", "Home"}));
        EXPECT_EQ(parsed.Texts("hex"), std::vector<std::string>{"486F6D65"});
        EXPECT_EQ(parsed.Texts("keyMaterial"), row.key_material
                                                   ? std::vector<std::string>{row.key_material}
                                                   : std::vector<std::string>{});

        const std::string actual = Utf16ToUtf8(document.text);
        const std::string golden = ReadFile(std::string(KRL_GOLDEN) + "/" + row.golden + ".xml");
        // The differing document is saved before the expectation fails, for comparison with the
        // golden file.
        if (actual != golden)
            std::ofstream(std::string(KRL_ACTUAL) + "/" + row.golden + ".xml") << actual;
        EXPECT_EQ(actual, golden) << row.golden << ": the document written is in " KRL_ACTUAL;
    }
}

TEST(WlanProfileXml, EnterpriseCredentialsAreRefused) {
    // Encryption 8 is in its table, so the refusal comes from the authentication alone.
    for (SHORT authentication : {SHORT{8}, SHORT{16}}) {
        EXPECT_EQ(Build({u"Corp", authentication, 8, u"", std::nullopt}).result,
                  ProfileBuild::Enterprise);
    }
}

TEST(WlanProfileXml, ValuesOutsideTheTablesAreRefused) {
    // 3 would be 1 and 2 together if the values were flags; the lookup is exact, so it is unknown.
    // The second line keeps a valid authentication and breaks the encryption.
    EXPECT_EQ(Build({u"Home", 3, 1, u"", std::nullopt}).result, ProfileBuild::UnknownType);
    EXPECT_EQ(Build({u"Home", 1, 16, u"", std::nullopt}).result, ProfileBuild::UnknownType);
}

TEST(WlanProfileXml, MissingTypesAreOpenWithoutEncryption) {
    // A missing attribute is read as 1, the first row of both tables.
    const ProfileDocument document =
        Build({u"Home", std::nullopt, std::nullopt, u"", std::nullopt});
    ASSERT_EQ(document.result, ProfileBuild::Built);
    ParsedDocument parsed(document.text);
    EXPECT_EQ(parsed.Texts("authentication"), std::vector<std::string>{"open"});
    EXPECT_EQ(parsed.Texts("encryption"), std::vector<std::string>{"none"});
}

TEST(WlanProfileXml, MarkupCharactersAreEscapedAndReadBackUnchanged) {
    const ProfileDocument document = Build({u"a&b<c>\"d'", 1, 1, u"", std::nullopt});
    ASSERT_EQ(document.result, ProfileBuild::Built);
    // The raw text is searched because parsing would turn the references back; quotes need no
    // escape in element text.
    EXPECT_NE(document.text.find(u"<name>a&#x26;b&#x3C;c&#x3E;\"d'</name>"), std::u16string::npos);
    ParsedDocument parsed(document.text);
    ASSERT_TRUE(parsed.WellFormed());
    EXPECT_EQ(parsed.Texts("name"), (std::vector<std::string>{"a&b<c>\"d'", "a&b<c>\"d'"}));
}

TEST(WlanProfileXml, HexFormsCarryTheCodePageBytes) {
    // U+00E9 is 0xE9 and U+20AC (the euro sign) 0x80 in the code page the SSID came from.
    const ProfileDocument document = Build({u"\u00E9\u20AC", 1, 2, u"\u20ACabcd", std::nullopt});
    ASSERT_EQ(document.result, ProfileBuild::Built);
    ParsedDocument parsed(document.text);
    EXPECT_EQ(parsed.Texts("hex"), std::vector<std::string>{"E980"});
    // The key has five characters, so it is encoded: 80, then 61 to 64.
    EXPECT_EQ(parsed.Texts("keyMaterial"), std::vector<std::string>{"8061626364"});
}

TEST(WlanProfileXml, CharactersTheDocumentOrTheCodePageCannotCarryAreRefused) {
    // The two kinds fail at different steps. U+0001 has a byte in the code page, so the SSID
    // passes the hexadecimal step and the writer refuses it; U+0101 already fails in that step.
    // The last key is converted only because it has five characters under WEP.
    const CredentialValues refused[] = {
        {u"Ho\x01me", 1, 1, u"", std::nullopt},               // XML 1.0 cannot carry U+0001
        {u"Home", 32, 8, u"pass\x1Bphrase", std::nullopt},    // nor U+001B
        {u"Home", 32, 8, u"pass\uFFFEphrase", std::nullopt},  // nor U+FFFE
        {u"Ho\u0101me", 1, 1, u"", std::nullopt},             // U+0101 is not in the code page
        {u"Home", 1, 2, u"ab\u0101cd", std::nullopt},         // nor in a 5-character WEP key
    };
    for (const CredentialValues& values : refused)
        EXPECT_EQ(Build(values).result, ProfileBuild::NotRepresentable) << Utf16ToUtf8(values.ssid);
}

TEST(WlanProfileXml, WepKeyIndexAndKeyForms) {
    struct WepCase {
        std::u16string key;
        std::optional<SHORT> index;
        const char* key_index;
        const char* key_material;
    };
    // The document counts from 0: a missing index counts as 1 and gives 0, 3 gives 2, and 9 and 0
    // are out of range and fall back to 1, giving 0.
    const WepCase cases[] = {
        {u"abcde", std::nullopt, "0", "6162636465"},
        {u"abcde", 3, "2", "6162636465"},
        {u"abcde", 9, "0", "6162636465"},
        {u"abcde", 0, "0", "6162636465"},
        {u"0123456789", 4, "3", "0123456789"},  // 10 characters: written unchanged
    };
    for (const WepCase& wep : cases) {
        ParsedDocument parsed(Build({u"Home", 1, 2, wep.key, wep.index}).text);
        EXPECT_EQ(parsed.Texts("keyIndex"), std::vector<std::string>{wep.key_index});
        EXPECT_EQ(parsed.Texts("keyMaterial"), std::vector<std::string>{wep.key_material});
        // WEP decides this, since the keys here are far shorter than the 64 characters that would
        // also give networkKey.
        EXPECT_EQ(parsed.Texts("keyType"), std::vector<std::string>{"networkKey"});
    }
}

TEST(WlanProfileXml, TheMaskedDocumentNeverHoldsTheKey) {
    for (const GoldenRow& row : kGoldenRows) {
        const ProfileDocument masked = Build(row.values, ProfileKey::Masked);
        ASSERT_EQ(masked.result, ProfileBuild::Built);
        // The row without a key is skipped: a search for an empty string succeeds at position 0,
        // and that document has no keyMaterial.
        if (!row.values.key.empty()) {
            EXPECT_EQ(masked.text.find(row.values.key), std::u16string::npos) << row.golden;
            // For WEP the hexadecimal form differs from the credential's key, so both are
            // searched.
            EXPECT_EQ(masked.text.find(Utf8ToUtf16(row.key_material)), std::u16string::npos);
            EXPECT_EQ(ParsedDocument(masked.text).Texts("keyMaterial"),
                      std::vector<std::string>{"[DELETED]"});
        }
    }
}

}  // namespace
