// Test helper: another process of the client library, writing into the shared profile store.
//   profile_writer <new profile> <its SSID> <existing profile> <its new SSID>
// Creates the first profile and changes the second's SSID; exits 0 when both were stored.
#include <cstdlib>

#include "clientcore/clientcore.h"
#include "win32/text.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    Clientcore* root = WcLoadAPI2(WC_API_VERSION, nullptr);
    if (root == nullptr) {
        return 3;
    }
    WcProfileManager* profiles = root->GetProfileManager(0);
    WcProfileData created;
    profiles->GetDefaultProfileData(&created);
    created.name = Utf8ToUtf16(argv[1]);
    created.ssids[0] = Utf8ToUtf16(argv[2]);
    WcProfile* profile = nullptr;
    WcProfile* existing = nullptr;
    WcProfileData changed;
    const bool stored =
        profiles->CreateProfile(&profile, 0) == WC_STATUS_SUCCESS &&
        profile->SetData(created) == WC_STATUS_SUCCESS &&
        profiles->GetProfileByName(&existing, Utf8ToUtf16(argv[3])) == WC_STATUS_SUCCESS &&
        existing->GetData(&changed) == WC_STATUS_SUCCESS;
    changed.ssids[0] = Utf8ToUtf16(argv[4]);
    const int result = stored && existing->SetData(changed) == WC_STATUS_SUCCESS ? 0 : 1;
    root->Release();
    return result;
}
