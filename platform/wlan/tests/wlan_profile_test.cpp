// Profiles: the check before storing (a table of documents and their reason codes), the store's
// file names and modes, overwriting, reading back, and the reason texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "win32/text.h"
#include "wlan_fixture.h"

namespace {

const std::u16string kNamespace = WLAN_PROFILE_NAMESPACE_V1;

// A document with `name`, `ssid` inner elements and `security` inside MSM.
std::u16string Document(const std::u16string& name = u"Home",
                        const std::u16string& ssid = u"<hex>486F6D65</hex><name>Home</name>",
                        const std::u16string& type = u"ESS",
                        const std::u16string& security =
                            u"<security><authEncryption><authentication>WPA2PSK</authentication>"
                            u"<encryption>AES</encryption><useOneX>false</useOneX>"
                            u"</authEncryption><sharedKey><keyType>passPhrase</keyType>"
                            u"<protected>false</protected><keyMaterial>secret-passphrase"
                            u"</keyMaterial></sharedKey></security>",
                        const std::u16string& xmlns = kNamespace) {
    // The arguments go in as raw XML without escaping, which lets a case pass markup, character
    // references or faulty characters. The declaration at the start is 21 characters long, and the
    // case for another XML version cuts off exactly that many; change the two together.
    return u"<?xml version=\"1.0\"?>\n<WLANProfile xmlns=\"" + xmlns + u"\">\n<name>" + name +
           u"</name>\n<SSIDConfig><SSID>" + ssid + u"</SSID></SSIDConfig>\n<connectionType>" +
           type + u"</connectionType>\n<connectionMode>auto</connectionMode>\n<MSM>" + security +
           u"</MSM>\n</WLANProfile>\n";
}

// One faulty document and the reason it must be refused with. The first member is only a label for
// the failure message, since the documents are hard to tell apart in the output.
struct RefusedCase {
    const char* what;
    std::u16string document;
    DWORD reason;
};

TEST_F(WlanTest, RefusesEachFaultyDocumentWithItsReasonCode) {
    const std::u16string control(1, u'\x01');
    // Limits are missed by the least amount: 121 letters against 120 bytes for the name, and 66
    // hex digits, which make 33 bytes, against 32 for the SSID. Three digits leave half a byte.
    // Some rows have more than one fault and so fix the order of the checks: the document in
    // another namespace also lacks its security, yet the namespace is what must be reported.
    const RefusedCase cases[] = {
        {"not XML", u"WLANProfile", WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"unclosed", Document().substr(0, 120), WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"mismatched end tag", u"<WLANProfile xmlns=\"" + kNamespace + u"\"></SSID>",
         WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"a raw control character", Document(u"Ho" + control + u"me"),
         WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"a control character by reference", Document(u"Ho&#x1;me"),
         WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"a lone surrogate", Document(u"Ho" + std::u16string(1, u'\xD800') + u"me"),
         WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"two roots", Document() + u"<WLANProfile/>", WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA},
        {"another namespace",
         Document(u"Home", u"<name>Home</name>", u"ESS", u"",
                  u"http://example.com/WLAN/profile/v2"),
         WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE},
        {"no namespace", u"<WLANProfile><name>Home</name></WLANProfile>",
         WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE},
        {"another XML version", u"<?xml version=\"1.1\"?>" + Document().substr(21),
         WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE},
        {"no name", Document(u""), WLAN_REASON_CODE_INVALID_PROFILE_NAME},
        {"a name over 120 bytes", Document(std::u16string(121, u'n')),
         WLAN_REASON_CODE_INVALID_PROFILE_NAME},
        {"no SSID", Document(u"Home", u""), WLAN_REASON_CODE_PROFILE_SSID_INVALID},
        {"odd hex SSID", Document(u"Home", u"<hex>486</hex>"),
         WLAN_REASON_CODE_PROFILE_SSID_INVALID},
        {"SSID over 32 bytes", Document(u"Home", u"<hex>" + std::u16string(66, u'A') + u"</hex>"),
         WLAN_REASON_CODE_PROFILE_SSID_INVALID},
        {"bad connection type", Document(u"Home", u"<name>Home</name>", u"XSS"),
         WLAN_REASON_CODE_INVALID_BSS_TYPE},
        {"no security", Document(u"Home", u"<name>Home</name>", u"ESS", u""),
         WLAN_REASON_CODE_MSM_SECURITY_MISSING},
        {"no encryption",
         Document(u"Home", u"<name>Home</name>", u"ESS",
                  u"<security><authEncryption><authentication>open</authentication>"
                  u"<useOneX>false</useOneX></authEncryption></security>"),
         WLAN_REASON_CODE_SECURITY_MISSING},
        {"a shared key without key material",
         Document(u"Home", u"<name>Home</name>", u"ESS",
                  u"<security><authEncryption><authentication>WPA2PSK</authentication>"
                  u"<encryption>AES</encryption><useOneX>false</useOneX></authEncryption>"
                  u"<sharedKey><keyType>passPhrase</keyType><protected>false</protected>"
                  u"</sharedKey></security>"),
         WLAN_REASON_CODE_SECURITY_MISSING},
    };
    // Expectations, not assertions, so one wrong row does not keep the later ones from being
    // checked.
    for (const RefusedCase& refused : cases) {
        DWORD reason = 0;
        EXPECT_EQ(SetProfile(refused.document, &reason), ERROR_BAD_PROFILE) << refused.what;
        EXPECT_EQ(reason, refused.reason) << refused.what;
        WCHAR text[256] = {};
        // Every reason the check can give in these rows must also have a text, so a code added to
        // the table needs one in ReasonText.
        EXPECT_EQ(WlanReasonCodeToString(reason, 256, text, nullptr), ERROR_SUCCESS);
        EXPECT_NE(text[0], u'\0') << refused.what;
    }
    // 48 6F 6D 65 are the bytes of Home, the name most of the documents carry; a refused document
    // must leave no such file. This relies on no earlier test of the run having stored Home for
    // kFirst.
    EXPECT_FALSE(std::filesystem::exists(wlan::test::ProfileFolder(kFirst) + "/486F6D65.xml"));
}

TEST_F(WlanTest, StoresTheDocumentOwnerOnlyUnderItsNamesHex) {
    // Not the success code, so the check below shows that the call wrote it.
    DWORD reason = 99;
    // The ampersand has to be a character reference to be valid XML. The slashes and dots would
    // lead out of the folder if the name were used as a path, and the accented letter takes two
    // bytes in UTF-8, C3 A9.
    const std::u16string name = u"a&#x26;b/../\u00E9";  // a&b/../é
    ASSERT_EQ(SetProfile(Document(name), &reason), ERROR_SUCCESS);
    EXPECT_EQ(reason, WLAN_REASON_CODE_SUCCESS);
    const std::string folder = wlan::test::ProfileFolder(kFirst);
    EXPECT_EQ(folder,
              WlanEnvironment::StoreRoot() + "/Interfaces/{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    const std::string file = folder + "/6126622F2E2E2FC3A9.xml";  // the UTF-8 bytes of a&b/../é
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from the mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A single entry shows that saving leaves no second file behind. It also counts on no other
    // profile having been stored for kFirst earlier in the run.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    LPWSTR stored = nullptr;
    // Asked for by the name as parsed, with a plain ampersand, not as it was spelled in the
    // document.
    ASSERT_EQ(
        WlanGetProfile(handle_, &kFirst, u"a&b/../\u00E9", nullptr, &stored, nullptr, nullptr),
        ERROR_SUCCESS);
    // The document itself comes back as it was given, with the reference in its name unresolved.
    EXPECT_EQ(std::u16string(stored), Document(name));
    WlanFreeMemory(stored);
}

TEST_F(WlanTest, OverwritesOnlyWhenAsked) {
    DWORD reason = 0;
    // Stored with overwriting on, so it works whether or not an earlier test left a profile called
    // Home.
    ASSERT_EQ(SetProfile(Document(), &reason), ERROR_SUCCESS);
    const std::u16string open =
        Document(u"Home", u"<name>Home</name>", u"ESS",
                 u"<security><authEncryption><authentication>open</authentication><encryption>none"
                 u"</encryption><useOneX>false</useOneX></authEncryption></security>");
    // The documents differ in their security but share the name, and the name alone decides that
    // the profile exists.
    EXPECT_EQ(SetProfile(open, &reason, FALSE), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(SetProfile(open, &reason, TRUE), ERROR_SUCCESS);
    LPWSTR stored = nullptr;
    ASSERT_EQ(WlanGetProfile(handle_, &kFirst, u"Home", nullptr, &stored, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(stored), open);
    WlanFreeMemory(stored);
    // Profiles belong to one interface: what was stored for kFirst is not found under kSecond.
    EXPECT_EQ(WlanGetProfile(handle_, &kSecond, u"Home", nullptr, &stored, nullptr, nullptr),
              ERROR_NOT_FOUND);
}

TEST_F(WlanTest, RefusesProfilesForInterfacesItDoesNotHave) {
    DWORD reason = 0;
    EXPECT_EQ(
        WlanSetProfile(handle_, &kWired, 0, Document().c_str(), nullptr, TRUE, nullptr, &reason),
        ERROR_NOT_FOUND);
}

TEST_F(WlanTest, APlantedSetProfileFailureAnswersItsReasonCode) {
    wlan::test::FailNext(wlan::test::Function::SetProfile, ERROR_BAD_PROFILE,
                         WLAN_REASON_CODE_SECURITY_MISSING);
    DWORD reason = 0;
    // The document would pass the check, so both the error and its reason must come from the
    // planted failure. The same call then succeeds below, since the failure serves once.
    EXPECT_EQ(SetProfile(Document(), &reason), ERROR_BAD_PROFILE);
    EXPECT_EQ(reason, WLAN_REASON_CODE_SECURITY_MISSING);
    EXPECT_EQ(SetProfile(Document(), &reason), ERROR_SUCCESS);
}

// Needs no fixture: the function takes no client handle and asks neither the driver nor the store.
TEST(WlanReasonCodes, TextsAreCutToTheBufferAndUnknownCodesAnswerAnEmptyText) {
    WCHAR text[8];
    ASSERT_EQ(WlanReasonCodeToString(WLAN_REASON_CODE_PROFILE_SSID_INVALID, 8, text, nullptr),
              ERROR_SUCCESS);
    // Seven characters and the terminator fill the buffer of 8.
    EXPECT_EQ(std::u16string(text), u"The pro");
    // A leftover character, so the last check proves that the failing call emptied the buffer.
    text[0] = u'x';
    EXPECT_EQ(WlanReasonCodeToString(0x12345, 8, text, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(text[0], u'\0');
}

}  // namespace
