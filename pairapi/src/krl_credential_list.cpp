/*
 * Checks, generates and unwraps credential lists, in which a root list holds nested lists of
 * network settings. Generation picks a security the access point announces, makes a random name
 * and key, fills a nested list and wraps it in a root. ListOf is the common step that turns a
 * VARIANT into a nested list for both checking and reading. Failures come back as false or a null
 * pointer, mostly with a trace or a reason text.
 */
#include "krl_credential_list.h"

#include <sys/random.h>

#include <cstdio>

#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "trace_message.h"

namespace {

// The order is the preference: ChooseCredentialSecurity takes the first row that fits, so moving a
// row changes which security new networks get.
constexpr KrlCredentialSecurity kPreference[] = {
    {KrlAuthType_WPA2PSK, KrlEncryptType_AES}, {KrlAuthType_WPA2PSK, KrlEncryptType_TKIP},
    {KrlAuthType_WPAPSK, KrlEncryptType_AES},  {KrlAuthType_WPAPSK, KrlEncryptType_TKIP},
    {KrlAuthType_Open, KrlEncryptType_None},
};

// The order WarnIfOutOfOrder expects; GenerateCredentialList adds its items in the same order.
constexpr KrlAttr kCredentialOrder[] = {KrlAttr_NetworkIndex,       KrlAttr_SSID,
                                        KrlAttr_AuthenticationType, KrlAttr_EncryptionType,
                                        KrlAttr_NetworkKey,         KrlAttr_MACAddress};
// Written as hex, these 32 bytes make a key of 64 characters.
constexpr size_t kNetworkKeyBytes = 32;

// The attribute list behind an interface value (VT_UNKNOWN or VT_DISPATCH), or null.
ComPtr<IKrlAttrList> ListOf(const VARIANT& value) {
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
        return {};
    IUnknown* unknown = value.vt == VT_UNKNOWN ? value.punkVal : value.pdispVal;
    ComPtr<IKrlAttrList> list;
    if (!unknown || FAILED(unknown->QueryInterface(IidOf<IKrlAttrList>, list.PutVoid())))
        return {};
    return list;
}

// Each search starts where the last attribute was found, so extra items in between are accepted.
// With KrlAttr_SSID at 0 and KrlAttr_NetworkIndex at 1, the index is found at 1, the SSID search
// from 1 on fails, and the warning is traced once.
void WarnIfOutOfOrder(IKrlAttrList* credential) {
    LONG start = 0;
    for (KrlAttr attr : kCredentialOrder) {
        LONG found = -1;
        if (credential->FindItemIndex(start, attr, &found) != S_OK) {
            TraceMessage(2,
                         u"The SetCredential KrlAttrList had credential values out of order or "
                         u"missing\n");
            return;
        }
        start = found;
    }
}

std::u16string Hex(const BYTE* bytes, size_t count) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

bool RandomBytes(BYTE* bytes, size_t count) {
    // A short read counts as a failure too, so callers never use a partly filled buffer.
    return getrandom(bytes, count, 0) == static_cast<ssize_t>(count);
}

// Number 40007 with a MAC address ending in A1 B2 gives "Network-0007A1B2". An empty name tells
// the caller that the random source failed.
std::u16string NetworkName(const KrlBytes& mac) {
    uint16_t number = 0;
    if (!RandomBytes(reinterpret_cast<BYTE*>(&number), sizeof number))
        return {};
    char digits[8];
    // The remainder has at most four digits, so the text with its terminator fits the buffer;
    // smaller numbers are padded with zeros.
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(number % 10000));
    const std::u16string mac_text = Hex(mac.data(), mac.size());
    // An address of fewer than two bytes gives a shorter tail, or none, instead of an out-of-range
    // substr.
    const std::u16string tail =
        mac_text.size() >= 4 ? mac_text.substr(mac_text.size() - 4) : mac_text;
    std::u16string name = u"Network-";
    for (const char* c = digits; *c; ++c)
        name += static_cast<char16_t>(*c);
    return name + tail;
}

}  // namespace

bool ValidateCredentialList(IKrlAttrList* list) {
    if (!list)
        return true;
    LONG count = 0;
    list->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        KrlAttr attr{};
        ComVariant value;
        // An item that cannot be read is passed over and does not make the list invalid.
        if (list->GetIndex(i, &attr, value.Ptr()) != S_OK)
            continue;
        if (attr != KrlAttr_Credential) {
            TraceMessage(1,
                         u"The SetCredential KrlAttrList had items other than KrlAttr_Credential "
                         u"at the root level\n");
            return false;
        }
        ComPtr<IKrlAttrList> credential = ListOf(value.Get());
        if (!credential) {
            TraceMessage(1, u"The SetCredential KrlAttrList had NULL credentials\n");
            return false;
        }
        WarnIfOutOfOrder(credential.Get());
    }
    return true;
}

bool ChooseCredentialSecurity(DWORD authentication_flags, DWORD encryption_flags,
                              KrlCredentialSecurity* security) {
    // Both bits of a row must be announced. An access point with WPA2-PSK and WPA-PSK but only
    // TKIP fails the first row on encryption and gets the second, WPA2-PSK with TKIP.
    for (const KrlCredentialSecurity& row : kPreference) {
        if ((authentication_flags & static_cast<DWORD>(row.authentication)) &&
            (encryption_flags & static_cast<DWORD>(row.encryption))) {
            *security = row;
            return true;
        }
    }
    return false;
}

ComPtr<IKrlAttrList> GenerateCredentialList(IKrlAttrList* m1) {
    if (!m1)
        return {};
    KrlCredentialSecurity security{};
    // Missing flags read as 0 through NumberItem, match no row and end here.
    if (!ChooseCredentialSecurity(NumberItem(m1, KrlAttr_AuthenticationTypeFlags),
                                  NumberItem(m1, KrlAttr_EncryptionTypeFlags), &security)) {
        TraceMessage(1, u"KrlRegistrar, AP announces no security a credential can use\n");
        return {};
    }
    const KrlBytes mac = BytesItem(m1, KrlAttr_MACAddress);
    const std::u16string name = NetworkName(mac);
    std::u16string key;
    // An open network leaves the key empty, but the key item is still added below, so the
    // credential has the same set of items either way.
    if (security.encryption != KrlEncryptType_None) {
        BYTE random[kNetworkKeyBytes];
        if (!RandomBytes(random, sizeof random))
            return {};
        key = Hex(random, sizeof random);
    }
    ComPtr<IKrlAttrList> credential;
    if (name.empty() || FAILED(CreateKrlAttrList(credential.Put())))
        return {};
    // Keep these calls in the order of kCredentialOrder, or the generated list would itself cause
    // the warning in ValidateCredentialList.
    AddI2Item(credential.Get(), KrlAttr_NetworkIndex, 1);
    AddTextItem(credential.Get(), KrlAttr_SSID, name);
    AddI2Item(credential.Get(), KrlAttr_AuthenticationType, security.authentication);
    AddI2Item(credential.Get(), KrlAttr_EncryptionType, security.encryption);
    AddTextItem(credential.Get(), KrlAttr_NetworkKey, key);
    AddBytesItem(credential.Get(), KrlAttr_MACAddress, mac.data(), mac.size());
    return WrapCredential(credential.Get());
}

ComPtr<IKrlAttrList> FirstCredential(IKrlAttrList* credentials, const char16_t** reason) {
    ComVariant value;
    LONG index = -1;
    if (!credentials || credentials->FindItemIndex(0, KrlAttr_Credential, &index) != S_OK) {
        *reason = u"KrlRegistrar, no credential attribute found\n";
        return {};
    }
    KrlAttr attr{};
    // If this read fails, value holds no interface and ListOf returns null, so the failure ends in
    // the same reason text as a wrong type.
    credentials->GetIndex(index, &attr, value.Ptr());
    ComPtr<IKrlAttrList> credential = ListOf(value.Get());
    if (!credential)
        *reason = u"KrlRegistrar, unable to query credential\n";
    return credential;
}

ComPtr<IKrlAttrList> WrapCredential(IKrlAttrList* credential) {
    ComPtr<IKrlAttrList> root;
    if (FAILED(CreateKrlAttrList(root.Put())))
        return {};
    // The item takes its own reference, so the caller may drop its pointer to the credential
    // afterwards.
    AddUnknownItem(root.Get(), KrlAttr_Credential, credential);
    return root;
}
