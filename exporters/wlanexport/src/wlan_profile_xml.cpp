/*
 * Turns a credential's attributes into a WLAN profile document in two stages: BuildWlanProfileXml
 * reads, normalises and checks the values, then WriteDocument puts them through an XmlWriter. A
 * refusal comes back as a ProfileBuild result with empty text and a trace line that does not quote
 * the SSID or the key. The writer's success flag is the last gate, since it alone finds characters
 * that XML cannot carry. Nothing is kept between calls.
 */
#include "wlan_profile_xml.h"

#include <optional>

#include "nw_trace.h"
#include "storebase/credential_items.h"
#include "win32/text.h"
#include "wlan/wlanapi.h"
#include "xml_writer.h"

namespace {

struct TypeText {
    SHORT value;
    const WCHAR* text;
};

constexpr TypeText kAuthentications[] = {
    {1, u"open"}, {2, u"WPAPSK"}, {4, u"shared"}, {8, u"WPA"}, {16, u"WPA2"}, {32, u"WPA2PSK"},
};
constexpr TypeText kEncryptions[] = {
    {1, u"none"},
    {2, u"WEP"},
    {4, u"TKIP"},
    {8, u"AES"},
};
constexpr SHORT kAuthWpa = 8, kAuthWpa2 = 16;
constexpr SHORT kEncryptWep = 2;

// Matches the value whole, not as a bit mask, so 3 finds nothing although 1 and 2 are entries;
// nullptr tells the caller that the type is unknown.
template <size_t N>
const WCHAR* TextOf(const TypeText (&table)[N], SHORT value) {
    for (const TypeText& entry : table) {
        if (entry.value == value)
            return entry.text;
    }
    return nullptr;
}

// What the document is written from.
struct ProfileValues {
    std::u16string ssid;
    std::u16string ssid_hex;
    // For a WEP key of 5 or 13 characters this is already the hexadecimal form.
    std::u16string key;
    const WCHAR* authentication;
    const WCHAR* encryption;
    bool wep;
    // Counted from 1 as in the credential; the document counts from 0.
    int key_index;
};

void WriteSharedKey(XmlWriter& writer, const ProfileValues& values, ProfileKey key) {
    writer.StartElement(u"sharedKey");
    // A WEP key, or one of 64 or more characters, is labelled a network key; the 17 characters of
    // "secret-passphrase" give passPhrase.
    const bool network_key = values.wep || values.key.size() >= 64;
    writer.WriteElement(u"keyType", network_key ? u"networkKey" : u"passPhrase");
    writer.WriteBoolElement(u"protected", false);
    writer.WriteElement(u"keyMaterial", key == ProfileKey::Real ? values.key : u"[DELETED]");
    writer.EndElement();
}

std::u16string WriteDocument(const ProfileValues& values, ProfileKey key, bool& written) {
    const std::u16string xmlns = std::u16string(u"xmlns=\"") + WLAN_PROFILE_NAMESPACE_V1 + u"\"";
    XmlWriter writer;
    writer.WriteDeclaration();
    writer.StartElement(u"WLANProfile", xmlns);
    writer.WriteElement(u"name", values.ssid);
    writer.StartElement(u"SSIDConfig");
    writer.StartElement(u"SSID");
    writer.WriteElement(u"hex", values.ssid_hex);
    writer.WriteElement(u"name", values.ssid);
    writer.EndElement();
    writer.EndElement();
    writer.WriteElement(u"connectionType", u"ESS");
    writer.WriteElement(u"connectionMode", u"auto");
    writer.WriteBoolElement(u"autoSwitch", true);
    writer.StartElement(u"MSM");
    writer.StartElement(u"security");
    writer.StartElement(u"authEncryption");
    writer.WriteElement(u"authentication", values.authentication);
    writer.WriteElement(u"encryption", values.encryption);
    writer.WriteBoolElement(u"useOneX", false);
    writer.EndElement();
    if (!values.key.empty())
        WriteSharedKey(writer, values, key);
    // Only WEP carries an index, shifted from 1..4 to 0..3: credential index 3 is written as 2.
    if (!values.key.empty() && values.wep)
        writer.WriteNumberElement(u"keyIndex", values.key_index - 1);
    writer.EndElement();
    writer.EndElement();
    writer.EndElement();
    // Must be read after the last element, because any text before it can clear the flag.
    written = writer.Succeeded();
    return writer.Text();
}

ProfileDocument NotRepresentable() {
    NwTrace(KrlTraceLevel_ErrorOnly,
            u"The SSID or network key holds a character the profile cannot carry\n");
    return {ProfileBuild::NotRepresentable, {}};
}

}  // namespace

bool HexEncodeCodePageBytes(std::u16string_view text, std::u16string& hex) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    hex.clear();
    for (char16_t unit : text) {
        char byte = 0;
        BOOL outside = FALSE;
        // Converting one unit at a time with room for one byte makes each character stand or fall
        // alone; `outside` is set when the code page would substitute a default character.
        WideCharToMultiByte(CP_ACP, 0, &unit, 1, &byte, 1, nullptr, &outside);
        if (outside)
            return false;
        const auto value = static_cast<unsigned char>(byte);
        hex += kDigits[value >> 4];
        hex += kDigits[value & 0x0F];
    }
    return true;
}

ProfileDocument BuildWlanProfileXml(IKrlAttrList* credential, ProfileKey key) {
    ProfileValues values{};
    values.ssid = CredentialText(credential, KrlAttr_SSID).value_or(u"");
    values.key = CredentialText(credential, KrlAttr_NetworkKey).value_or(u"");
    const SHORT authentication =
        CredentialShort(credential, KrlAttr_AuthenticationType).value_or(1);
    const SHORT encryption = CredentialShort(credential, KrlAttr_EncryptionType).value_or(1);
    values.wep = encryption == kEncryptWep;
    values.key_index = 1;
    if (values.wep) {
        // Only these two lengths are taken as characters and encoded, "abcde" becoming
        // "6162636465"; other lengths, such as 10 digits, are passed on as they are.
        if (values.key.size() == 5 || values.key.size() == 13) {
            std::u16string hex;
            if (!HexEncodeCodePageBytes(values.key, hex))
                return NotRepresentable();
            values.key = std::move(hex);
        }
        // An index outside 1..4 falls back to 1 instead of failing the build.
        if (std::optional<SHORT> index = CredentialShort(credential, KrlAttr_NetworkKeyIndex))
            values.key_index = *index < 1 || *index > 4 ? 1 : *index;
    }
    values.authentication = TextOf(kAuthentications, authentication);
    values.encryption = TextOf(kEncryptions, encryption);
    if (!values.authentication || !values.encryption) {
        NwTrace(KrlTraceLevel_ErrorOnly, u"No Encrypt/Auth type in credential\n");
        return {ProfileBuild::UnknownType, {}};
    }
    // Checked after the tables, so an enterprise credential with an unknown encryption is reported
    // as UnknownType.
    if (authentication == kAuthWpa || authentication == kAuthWpa2) {
        NwTrace(KrlTraceLevel_ErrorOnly,
                u"WPA and WPA2 enterprise credentials need an 802.1X section, not written here\n");
        return {ProfileBuild::Enterprise, {}};
    }
    if (!HexEncodeCodePageBytes(values.ssid, values.ssid_hex))
        return NotRepresentable();
    bool written = false;
    std::u16string text = WriteDocument(values, key, written);
    if (!written)
        return NotRepresentable();
    return {ProfileBuild::Built, std::move(text)};
}
