// The setup application's credential as the client library's profile "ZPT": copied once, when
// every value is present and sane, then made the current adapter's active profile.
#include <algorithm>
#include <cstring>
#include <memory>

#include "vn_app.h"

namespace {

constexpr char16_t kCredentialKey[] = u"SOFTWARE\\Veltrix\\kestrelio";
constexpr char16_t kProfileName[] = u"ZPT";
// The key's hexadecimal text fills a buffer of 256 bytes with its terminator.
constexpr size_t kHexRoom = 256;
constexpr DWORD kMaxKeyBytes = (kHexRoom - 1) / 2;
constexpr size_t kMaxSsidUnits = 32;

// The credential as the setup application left it; the key bytes are wiped when it goes.
struct Credential {
    std::u16string ssid;
    std::unique_ptr<BYTE[]> key;
    DWORD key_length = 0;
    ~Credential() {
        if (key != nullptr) {
            std::fill_n(key.get(), key_length, BYTE{0});
        }
    }
};

// Reads the credential; false (traced) when a value is missing or out of bounds.
bool ReadCredential(WgRegKey& key, Credential& credential) {
    DWORD length = 0;
    key.GetValue(u"pskkeylength", &length);
    if (length == 0 || length > kMaxKeyBytes) {
        VnTraceLine(u"VnApp::ActivateKRProfile() Invalid key length %u\n", length);
        return false;
    }
    BYTE* bytes = nullptr;
    DWORD read = length;
    if (!key.GetValue(u"pskkey", &bytes, &read)) {
        VnTraceLine(u"VnApp::ActivateKRProfile() No key\n");
        return false;
    }
    credential.key.reset(bytes);
    credential.key_length = read;
    if (read != length) {
        VnTraceLine(u"VnApp::ActivateKRProfile() Key shorter than its length\n");
        return false;
    }
    if (!key.GetValue(u"ssid", &credential.ssid) || credential.ssid.empty() ||
        credential.ssid.size() > kMaxSsidUnits) {
        VnTraceLine(u"VnApp::ActivateKRProfile() Invalid network name\n");
        return false;
    }
    return true;
}

// The record's setup-credential fields; false when the key does not fit.
bool FillRecord(const Credential& credential, WcProfileData& data) {
    char hex[kHexRoom] = {};
    const int digits =
        WgHelper::Bin2Hex(credential.key.get(), credential.key_length, hex, sizeof hex);
    if (digits <= 0) {
        return false;
    }
    data.name = kProfileName;
    data.ssids[0] = credential.ssid;
    data.keyFlags = {1, 1, 0};
    data.hexKey = 1;
    data.key.assign(hex, hex + digits);
    data.keyBits = credential.key_length * 8;
    data.securityType = WC_SECURITY_PSK;
    std::memset(hex, 0, sizeof hex);
    return true;
}

void TraceStoreFailure(WcStatus status) {
    if (status == STORAGE_ERROR) {
        VnTraceLine(u"Failed to create Kestrelio profile, STORAGE_ERROR");
    } else if (status == STORAGE_ERROR_WRITE) {
        VnTraceLine(u"Failed to create Kestrelio profile, STORAGE_ERROR_WRITE");
    } else {
        VnTraceLine(u"Failed to create Kestrelio profile, SetData failed");
    }
}

// Wipes a key text the record held.
void WipeKey(WcProfileData& data) {
    std::fill(data.key.begin(), data.key.end(), u'\0');
}

}  // namespace

int VnApp::ActivateKRProfile() {
    WgRegKey key;
    if (!key.OpenKey(HKEY_LOCAL_MACHINE, kCredentialKey)) {
        return 0;
    }
    DWORD copied = 0;
    if (key.GetValue(u"KRProfileCopied", &copied) && copied == 1) {
        VnTraceLine(u"VnApp::ActivateKRProfile() Profile already created\n");
        return 0;
    }
    Credential credential;
    DWORD length = 0;
    const bool has_key = key.GetValue(u"pskkeylength", &length) && length != 0;
    const bool read = has_key && ReadCredential(key, credential);
    key.CloseKey();
    if (has_key && !read) {
        return 0;
    }

    WcProfileManager* profiles =
        clientcore_ != nullptr ? clientcore_->GetProfileManager(0) : nullptr;
    if (profiles == nullptr) {
        VnTraceLine(u"Failed to get WcProfileManager\n");
        return 0;
    }
    VnTraceLine(u"Got WcProfileManager\n");
    if (config_ != nullptr) {
        config_->SetProfileManager(profiles);
    }

    WcProfile* profile = nullptr;
    const bool existing = profiles->GetProfileByName(&profile, kProfileName) == WC_STATUS_SUCCESS &&
                          profile != nullptr;
    if (!has_key && !existing) {
        // Neither a credential to copy nor a copy made before.
        return 0;
    }
    if (has_key) {
        WcProfileData data;
        if (existing) {
            VnTraceLine(u"Kestrel io Profile already present\n");
            if (profile->GetData(&data) != WC_STATUS_SUCCESS) {
                return 0;
            }
        } else {
            if (profiles->CreateProfile(&profile, 0) != WC_STATUS_SUCCESS || profile == nullptr) {
                VnTraceLine(u"%s ProfileManager failed to create a profile\n", u"vnapp\\vnapp");
                return 0;
            }
            if (profiles->GetDefaultProfileData(&data) != WC_STATUS_SUCCESS) {
                profiles->DeleteProfile(profile);
                return 0;
            }
        }
        WipeKey(data);
        const bool filled = FillRecord(credential, data);
        const WcStatus stored = filled ? profile->SetData(data) : WC_STATUS_INVALID_PARAMETER;
        WipeKey(data);
        if (stored != WC_STATUS_SUCCESS) {
            // A profile made for this copy goes again; one that existed keeps what it held.
            if (!existing) {
                profiles->DeleteProfile(profile);
            }
            TraceStoreFailure(stored);
            return 0;
        }
        // The profile holds the key now: the registry's copy goes.
        if (key.OpenKey(HKEY_LOCAL_MACHINE, kCredentialKey)) {
            key.DeleteValue(u"pskkey");
            key.DeleteValue(u"pskkeylength");
            key.CloseKey();
        }
    }

    WcAdapterConfig* adapter_config = config_ != nullptr ? config_->GetAdapterConfig() : nullptr;
    if (adapter_config == nullptr) {
        return 0;
    }
    if (adapter_config->SetActiveProfile(profile, 0) != WC_STATUS_SUCCESS) {
        VnTraceLine(u"Call to pIAdapterConfig->SetActiveProfile(pProfile) FAILED\n");
        return 0;
    }
    if (!key.OpenKey(HKEY_LOCAL_MACHINE, kCredentialKey) ||
        !key.SetValue(u"KRProfileCopied", DWORD{1})) {
        return 0;
    }
    return 1;
}
