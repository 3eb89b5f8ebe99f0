/*
 * Translates a credential's numeric items into the client library's constants through small tables
 * and copies its SSID and key into the record. The encryption is settled before the key, because
 * it decides how the key is stored. The security type comes last, with the pre-shared key case
 * overriding the EAP one.
 */
#include "credential_conversion.h"

#include <optional>

#include "storebase/credential_items.h"

namespace {

// One table row: the value as the credential carries it and the value the record takes for it.
struct Conversion {
    SHORT credential;
    uint32_t record;
};

constexpr Conversion kAuthentications[] = {
    {1, WC_AUTH_OPEN}, {2, WC_AUTH_WPAPSK}, {4, WC_AUTH_SHARED},
    {8, WC_AUTH_WPA},  {16, WC_AUTH_WPA2},  {32, WC_AUTH_WPA2PSK},
};
constexpr Conversion kEncryptions[] = {
    {1, WC_ENCRYPTION_NONE},
    {2, WC_ENCRYPTION_WEP},
    {4, WC_ENCRYPTION_TKIP},
    {8, WC_ENCRYPTION_AES},
};
// EAP methods -> security types.
constexpr Conversion kEapTypes[] = {
    {0, 0},  {4, 6},   {6, 2},  {13, 4}, {17, 1},  {18, 10},
    {21, 5}, {25, 11}, {26, 3}, {43, 8}, {255, 7},
};
constexpr SHORT kAuthWpaPsk = 2, kAuthWpa2Psk = 32;
constexpr size_t kHexWepShort = 10, kHexWepLong = 26, kHexPsk = 64;
constexpr int kWepKeys = 4;

// Matches whole values, not bits: 32 finds WPA2PSK, but a combination such as 34 (2 and 32) has no
// row and gives nullopt.
template <size_t N>
std::optional<uint32_t> Convert(const Conversion (&table)[N], SHORT value) {
    for (const Conversion& entry : table) {
        if (entry.credential == value)
            return entry.record;
    }
    return std::nullopt;
}

// A missing value takes `missing`; a value outside the table fails.
template <size_t N>
bool ConvertItem(IKrlAttrList* credential, KrlAttr attr, const Conversion (&table)[N],
                 uint32_t missing, uint32_t& field) {
    const std::optional<SHORT> value = CredentialShort(credential, attr);
    if (!value) {
        field = missing;
        return true;
    }
    const std::optional<uint32_t> converted = Convert(table, *value);
    if (converted)
        field = *converted;
    return converted.has_value();
}

// A WEP key goes into the slot of the credential's key index (1 to 4, else 1), which becomes the
// record's key index; a key of 10 or 26 characters is hexadecimal.
void ConvertWepKey(IKrlAttrList* credential, const std::u16string& key, WcProfileData& record) {
    // The credential counts keys from 1 and the record from 0: index 3 fills wepKeys[2], while a
    // missing index, 0 or 5 all fill wepKeys[0].
    const SHORT index = CredentialShort(credential, KrlAttr_NetworkKeyIndex).value_or(1);
    record.keyIndex = index >= 1 && index <= kWepKeys ? static_cast<uint32_t>(index - 1) : 0;
    record.hexKey = key.size() == kHexWepShort || key.size() == kHexWepLong ? 1 : 0;
    if (!key.empty()) {
        record.wepKeys[record.keyIndex] = key;
        record.keyFlags[0] = 1;
    }
}

void ConvertPskKey(const std::u16string& key, WcProfileData& record) {
    record.keyIndex = 0;
    record.hexKey = key.size() == kHexPsk ? 1 : 0;
    // A 64-character key is 256 bits written in hexadecimal; any other key counts 8 bits a
    // character, so 12 characters give 96.
    record.keyBits = key.size() == kHexPsk ? 256 : static_cast<uint32_t>(key.size() * 8);
    record.key = key;
}

}  // namespace

bool ConvertCredential(IKrlAttrList* credential, WcProfileData& record) {
    const std::u16string ssid = CredentialText(credential, KrlAttr_SSID).value_or(u"");
    if (ssid.empty())
        return false;
    // ConvertCredential writes the first SSID slot alone; the exporter later builds the profile
    // name from it.
    record.ssids[0] = ssid;
    if (!ConvertItem(credential, KrlAttr_AuthenticationType, kAuthentications, WC_AUTH_OPEN,
                     record.authentication) ||
        !ConvertItem(credential, KrlAttr_EncryptionType, kEncryptions, WC_ENCRYPTION_NONE,
                     record.encryption))
        return false;
    const std::u16string key = CredentialText(credential, KrlAttr_NetworkKey).value_or(u"");
    if (record.encryption == WC_ENCRYPTION_WEP) {
        ConvertWepKey(credential, key, record);
    } else if (record.encryption == WC_ENCRYPTION_NONE) {
        record.keyIndex = 0;
        record.hexKey = key.size() == kHexWepShort || key.size() == kHexWepLong ? 1 : 0;
    } else {
        ConvertPskKey(key, record);
    }
    // Without an EAP type the record keeps the security type it came with; an EAP type that has no
    // row fails the conversion.
    if (const std::optional<SHORT> eap = CredentialShort(credential, KrlAttr_EAPType)) {
        const std::optional<uint32_t> security = Convert(kEapTypes, *eap);
        if (!security)
            return false;
        record.securityType = *security;
    }
    const std::optional<SHORT> authentication =
        CredentialShort(credential, KrlAttr_AuthenticationType);
    // Compares the credential's own value, not the converted one. A missing authentication type is
    // an empty optional and matches neither constant. This must follow the EAP step, since it
    // replaces the security type written there.
    if (authentication == kAuthWpaPsk || authentication == kAuthWpa2Psk) {
        record.securityType = WC_SECURITY_PSK;
        record.keyFlags[0] = 1;
        record.keyFlags[1] = 1;
    }
    return true;
}
