// The main sheet's periodic work on timer 101: the title, the active profile, the visible page and
// the notification icon; the watch over the zero-configuration service; and, every 80th working
// tick, the zero-configuration check, which also applies the administrator configuration, the PAC
// files beside the program and the repair of EAP-FAST profiles.
#include <cstdlib>
#include <ctime>

#include "app_ids.h"
#include "tray_ids.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_profile_facts.h"
#include "vn_profile_walk.h"
#include "vn_trace.h"
#include "vn_zero_config_prompt_dlg.h"
#include "win32/file_find.h"

namespace {

// OnTimer uses this id only to choose between OnTrayTimer and the base class handler; the work
// before that choice runs for whichever timer fires.
constexpr UINT kPeriodicTimer = 101;
constexpr int kTicksPerCheck = 80;
constexpr UINT IDS_CURRENT_PROFILE = 115;
constexpr UINT IDS_DISABLED_SUFFIX = 2204;
constexpr UINT IDS_ZERO_CONFIG_ENABLED = 2194;
constexpr UINT IDS_DEVICE_NAME = 8002;
constexpr char16_t kPlaceholderName[] = u"DummyBogusProfile12345XP";
constexpr uint32_t kEapFast = WC_SECURITY_EAP_FAST;
// Shifting 5 by 16 gives 0x50000, version 5.0 with the major number in the high word. The check
// compares for equality, so another minor number does not match.
constexpr uint32_t kWindows2000 = 5u << 16;
constexpr WcStatus kPacImported = WC_STATUS_PAC_IMPORTED;

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A null adapter and a failed query both read as off, so callers cannot tell either from a service
// that is really disabled.
int ZeroConfigEnabled(WcAdapter* adapter) {
    int enabled = 0;
    if (adapter == nullptr ||
        WgZeroConfig(u"WZCSVC").IsEnabled(adapter, &enabled) != WG_STATUS_SUCCESS) {
        return 0;
    }
    return enabled;
}

// Clears a flag when the scope ends, whichever way it ends.
class FlagGuard {
public:
    // The flag is held by reference and must outlive the guard. The destructor writes 0 rather
    // than the earlier value, so two nested guards on one flag would clear it when the inner one
    // ends.
    explicit FlagGuard(int& flag) : flag_(flag) { flag_ = 1; }
    ~FlagGuard() { flag_ = 0; }
    // A copy would clear the flag at the end of its own, shorter life.
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    int& flag_;
};

bool ProfileExists(WcProfileManager* profiles, const std::u16string& name) {
    WcProfile* profile = nullptr;
    return profiles->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS && profile != nullptr;
}

// The placeholder's name: the plain one, or the first of up to 15 numbered ones no profile has.
std::u16string PlaceholderName(WcProfileManager* profiles) {
    const std::u16string plain = kPlaceholderName;
    if (!ProfileExists(profiles, plain)) {
        return plain;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int attempt = 0; attempt < 15; ++attempt) {
        CString numbered;
        // The remainder is 0 to 99, and draws can repeat, so 15 attempts may test fewer than 15
        // different names.
        numbered.Format(u"%s%d", plain.c_str(), std::rand() % 100);
        if (!ProfileExists(profiles, numbered.str())) {
            return numbered.str();
        }
    }
    return plain;
}

// Collects the names before anything is changed, so callers can look up and rewrite each profile
// without doing so in the middle of a walk. GetName's result is not checked, so the list has an
// entry for each profile visited.
std::vector<std::u16string> ProfileNames(WcProfileManager* profiles) {
    std::vector<std::u16string> names;
    if (!VnForEachProfile(profiles, [&](WcProfile* profile) {
            std::u16string name;
            profile->GetName(&name);
            names.push_back(name);
            return true;
        })) {
        VnTraceLine(u"VnAppPropSheet::CheckForProfiles(): GetFirstProfile failed\n");
    }
    return names;
}

// A profile other than `keep`, or null.
WcProfile* AnotherProfile(WcProfileManager* profiles, WcProfile* keep) {
    WcProfile* found = nullptr;
    VnForEachProfile(profiles, [&](WcProfile* profile) {
        // Returning true continues the walk. For a list of `keep` and then B, the first visit
        // leaves null and goes on, the second stores B and stops. With a null `keep` the first
        // profile is taken.
        found = profile != keep ? profile : nullptr;
        return found == nullptr;
    });
    return found;
}

// Returns -1 when there is no manager or the count fails. Callers compare with 0 before creating a
// default profile, so an unreadable count is not mistaken for an empty list.
int ProfileCount(WcProfileManager* profiles) {
    int count = 0;
    return profiles != nullptr && profiles->GetProfileCount(&count) == WC_STATUS_SUCCESS ? count
                                                                                         : -1;
}

}  // namespace

void VnAppPropSheet::OnTimer(UINT_PTR id) {
    VnAppConfig* config = VnGetAppConfig();
    if (config != nullptr && config->GetAdapter() != nullptr) {
        // Cleared before the lookup, so that a failed one leaves null instead of the previous
        // tick's pointer.
        active_profile_ = nullptr;
        config->GetActiveProfile(config->GetAdapter(), &active_profile_);
        // Runs before the title and page are updated because CheckForProfiles may activate another
        // profile and read active_profile_ again.
        CheckForZeroConfig();
        TitleBarTimer();
        if (IsWindowVisible()) {
            RefreshActivePage();
        }
    }
    if (id == kPeriodicTimer) {
        OnTrayTimer();
    } else {
        CWnd::OnTimer(id);
    }
}

// Uses the configuration without a null test, relying on OnTimer to have made it. With no active
// profile, or an unreadable name, the title is just the two fixed texts.
void VnAppPropSheet::TitleBarTimer() {
    VnAppConfig* config = VnGetAppConfig();
    CString title = Text(IDS_SHEET_CAPTION) + Text(IDS_CURRENT_PROFILE);
    std::u16string name;
    if (active_profile_ != nullptr && active_profile_->GetName(&name) == WC_STATUS_SUCCESS) {
        title += name;
        if (WcAdapterConfig* adapter_config = config->GetAdapterConfig()) {
            int disabled = 0;
            if (adapter_config->GetProfileDisableStatus(active_profile_, &disabled) !=
                WC_STATUS_SUCCESS) {
                VnTraceLine(u"VnAppPropSheet::TitleBarTimer(): Failed to get disable status\n");
            } else if (disabled) {
                title += Text(IDS_DISABLED_SUFFIX);
            }
        }
    }
    // The window text is set only when it differs, letter case aside, from the last title set,
    // which spares the window a redraw on unchanged ticks.
    if (title.CompareNoCase(last_title_) != 0) {
        last_title_ = title;
        SetWindowText(title);
    }
}

// Zero configuration switched off since the last look hands the adapter back to this client: its
// active profile is activated again, by name. While the tray icon is shown the tray's timer does
// that, so the change is left for it to see (taken here, it would be lost to both).
void VnAppPropSheet::ReactivateAfterZeroConfig() {
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr || tray_icon_visible_) {
        return;
    }
    const int enabled = ZeroConfigEnabled(config->GetAdapter());
    CString name;
    // Acts on the change from on to off only: a remembered 1 and a current 0. Storing the new
    // state below, even if no name was found, makes it act once per change.
    if (zero_config_seen_ && !enabled && config->GetActiveProfileName(config->GetAdapter(), name)) {
        config->SetActiveProfile(config->GetAdapter(), name, 0);
    }
    zero_config_seen_ = enabled;
}

void VnAppPropSheet::OnTrayTimer() {
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr) {
        return;
    }
    const int enabled = ZeroConfigEnabled(config->GetAdapter());
    // The same on-to-off test as in ReactivateAfterZeroConfig, but with the profile pointer
    // OnTimer has just read. Both share zero_config_seen_, so whichever stores the new state first
    // uses up the change.
    if (zero_config_seen_ && !enabled && active_profile_ != nullptr) {
        config->SetActiveProfile(config->GetAdapter(), active_profile_, 0);
    }
    zero_config_seen_ = enabled;
    if (MonitorAnswers()) {
        if (active_profile_ != nullptr && compatibility_check_pending_) {
            // Cleared before the call, so a tick arriving while the confirmation is still running
            // does not start a second one. Until there is an active profile and the monitor
            // answers, the check stays pending.
            compatibility_check_pending_ = 0;
            ConfirmProfileFits(active_profile_);
        }
        if (ProfileCount(config->GetProfileManager()) == 0) {
            config->CreateDefaultProfile();
        }
    }
    UpdateTrayIcon();
}

// Passes through up to three stages: matching the service to the client type, applying the
// administrator's files, and prompting the user. The done flag is set only once the user's
// registry key has opened; otherwise a later check tries again.
void VnAppPropSheet::CheckForZeroConfig() {
    VnAppConfig* config = VnGetAppConfig();
    if (config == nullptr || zero_config_check_done_ || zero_config_check_busy_) {
        return;
    }
    // Busy for the whole check: a modal prompt pumps further timer messages.
    const FlagGuard busy(zero_config_check_busy_);
    // The counter advances only on ticks where the monitor answers, because the left side is
    // tested first. Counts of 1, 81 and 161 pass; 2 to 80 return here.
    if (!MonitorAnswers() || ++tick_counter_ % kTicksPerCheck != 1) {
        return;
    }
    WcAdapter* adapter = config->GetAdapter();
    const DWORD type = config->GetActiveSuppType();
    DWORD use_zero_config = 0;
    {
        WgRegKey machine;
        if (machine.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
            machine.GetValue(u"UseZeroConfig", &use_zero_config);
        }
    }
    WgRegKey user;
    if (user.OpenKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
        DWORD no_message = 0;
        DWORD first_run = 0;
        user.GetValue(u"NoZeroConfigMsg", &no_message);
        user.GetValue(u"InitTqz", &first_run);
        const WgZeroConfig zero_config(u"WZCSVC");
        // InitTqz drives the first-run setup. A stored 1 switches the service to match the client
        // type, becomes 2, which lets the next block run, and is written back as 0. A stored 0
        // reaches that block only when the administrator configuration is newer.
        if (first_run == 1) {
            if (zero_config.IsInstalled()) {
                const int enabled = ZeroConfigEnabled(adapter);
                // Type 1 wants zero configuration on and the other types want it off; the service
                // is touched only when it disagrees.
                if (type == 1 && !enabled) {
                    zero_config.SetEnabled(adapter, 1);
                } else if (type != 1 && enabled) {
                    zero_config.SetEnabled(adapter, 0);
                }
                PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
            }
            ++first_run;
        }
        if (first_run > 1 || config->IsAdminConfigNewer()) {
            // Profiles are loaded before the EAP-FAST upgrade, so that imported ones are upgraded
            // in the same pass.
            if (config->GetPolicy(VN_POLICY_DAT_FILE_REQ)) {
                CheckForProfiles();
            }
            if (config->GetPolicy(VN_POLICY_PAC_FILES_EXIST)) {
                ImportFromPACFiles();
            }
            UpgradeEapFastProfiles();
            first_run = 0;
            config->StoreAdminConfigTimeStamp();
        }
        user.SetValue(u"InitTqz", first_run);
        // Closed before the prompts, so the key is not held open while a modal window waits for
        // the user.
        user.CloseKey();
        // OfferClientSelection stands first and so runs whatever the other conditions are; a
        // nonzero result skips the prompt. The registry values start at 0, so a missing
        // UseZeroConfig or NoZeroConfigMsg does not suppress it.
        if (OfferClientSelection(0) == 0 && zero_config.IsInstalled() && use_zero_config == 0 &&
            no_message == 0 && ZeroConfigEnabled(adapter)) {
            if (!config->IsZeroConfigServiceInstalled()) {
                CString message;
                message.Format(Text(IDS_ZERO_CONFIG_ENABLED),
                               static_cast<const WCHAR*>(Text(IDS_DEVICE_NAME)));
                WgHelper::ShowMessageBox(this, message, IDS_SHEET_CAPTION, MB_OK);
            } else if (config->GetRoot() != nullptr &&
                       config->GetRoot()->GetOsVersion() == kWindows2000) {
                // On Windows 2000 zero configuration is switched off without asking; other systems
                // get the dialog, and the profile page is refreshed only after OK.
                config->SetZeroConfigEnabled(0);
                PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
            } else if (VnZeroConfigPromptDlg(adapter, this).DoModal() == IDOK) {
                PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
            }
        }
        zero_config_check_done_ = 1;
    }
    // Stands outside the registry block, so a client without profiles gets a default one even if
    // the user's key could not be opened.
    if (ProfileCount(config->GetProfileManager()) == 0) {
        config->CreateDefaultProfile();
    }
}

void VnAppPropSheet::CheckForProfiles() {
    VnAppConfig* config = VnGetAppConfig();
    WcProfileManager* profiles = config->GetProfileManager();
    WcConfigManager* manager = config->GetConfigManager();
    if (profiles == nullptr || manager == nullptr) {
        return;
    }
    WcAdapter* adapter = config->GetAdapter();
    WcAdapterConfig* adapter_config = config->GetAdapterConfig();
    const std::u16string path = config->GetAdminConfigPath().str();
    const bool replace = config->GetPolicy(VN_POLICY_UPDATE_EXISTING_PROFILE) != 0;
    // Replacing: the first imported profile becomes the active one.
    int index = -1;
    // Without replacement, the active profile's position is remembered so that it can be activated
    // again after the load. The value -1 stands for the first imported profile.
    if (!replace) {
        index = adapter != nullptr ? config->GetActiveProfileIndex(adapter) : 0;
    }
    // The existing profiles go only for a configuration that loads: it is loaded once first.
    if (manager->LoadConfiguration(path) != WC_STATUS_SUCCESS) {
        return;
    }
    VnTraceLine(u"VnAppPropSheet::CheckForProfiles(): Loaded configuration OK\n");
    WcProfile* placeholder = nullptr;
    if (replace) {
        // Switched off while profiles are replaced. The end of this method switches it on again
        // only if the loaded configuration's setting has a nonzero autoSelect.
        if (adapter_config != nullptr) {
            adapter_config->EnableAPS(0);
        }
        WcProfileData data;
        if (WgHelper::GetProfileDefaults(&data) != WG_STATUS_SUCCESS) {
            VnTraceLine(u"%s GetProfileDefaults Failed\n", u"VnAppPropSheet::CheckForProfiles:");
        }
        data.name = PlaceholderName(profiles);
        if (profiles->CreateProfile(&placeholder, 0) == WC_STATUS_SUCCESS &&
            placeholder != nullptr) {
            VnTraceLine(u"VnAppPropSheet::CheckForProfiles: Created a dummy Profile\n");
            if (placeholder->SetData(data) == WC_STATUS_SUCCESS) {
                // Activating the placeholder first means that none of the profiles about to be
                // deleted is the active one.
                config->SetActiveProfile(adapter, placeholder, 0);
                VnTraceLine(u"VnAppPropSheet::CheckForProfiles: Activated a dummy Profile\n");
            }
        }
        // Each round deletes one profile; a delete that fails ends the rounds.
        while (ProfileCount(profiles) > 1) {
            VnTraceLine(u"VnAppPropSheet::CheckForProfiles(): deleting existing profiles...\n");
            WcProfile* other = AnotherProfile(profiles, placeholder);
            if (other == nullptr || profiles->DeleteProfile(other) != WC_STATUS_SUCCESS) {
                break;
            }
        }
        // The configuration's profiles again, after the old ones went.
        manager->LoadConfiguration(path);
    }
    const int count = ProfileCount(profiles);
    VnTraceLine(u"VnAppPropSheet::CheckForProfiles(): profile count = %u\n",
                static_cast<unsigned>(count));
    if (count >= 2) {
        if (!WgHelper::IfSingleSignOnSupported()) {
            // Works from a list of names because SetData changes the profiles; each is looked up
            // again, and one that cannot be read is skipped.
            for (const std::u16string& name : ProfileNames(profiles)) {
                WcProfile* profile = nullptr;
                WcProfileData data;
                if (profiles->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS &&
                    profile->GetData(&data) == WC_STATUS_SUCCESS) {
                    VnSingleSignOn(data) = 0;
                    profile->SetData(data);
                }
            }
        }
        int position = 0;
        VnForEachProfile(profiles, [&](WcProfile* profile) {
            if (profile == placeholder) {
                return true;
            }
            // The placeholder is skipped above without being counted. With index 2, positions 0
            // and 1 pass by and the third profile is activated; with -1 the first one is.
            if (position++ != index && index != -1) {
                return true;
            }
            // The new profile is activated before the placeholder is deleted, so the deleted
            // profile is no longer the one in use.
            config->SetActiveProfile(adapter, profile, 0);
            if (placeholder != nullptr) {
                profiles->DeleteProfile(placeholder);
                placeholder = nullptr;
            }
            VnTraceLine(u"VnAppPropSheet::CheckForProfiles(): Activated first imported profile\n");
            // Ends the walk here, so it does not go on through a list that has just lost the
            // placeholder.
            return false;
        });
    } else if (placeholder != nullptr) {
        // Fewer than two profiles means nothing was imported beside the placeholder, so it is
        // renamed and kept as the default profile.
        WcProfileData data;
        if (placeholder->GetData(&data) == WC_STATUS_SUCCESS) {
            data.name = Text(IDS_DEFAULT_PROFILE).str();
            placeholder->SetData(data);
            config->SetActiveProfile(adapter, placeholder, 0);
            VnTraceLine(
                u"VnAppPropSheet::CheckForProfiles(): Renamed the dummy profile -> Default "
                u"and set it as the active one\n");
        }
    } else {
        // No placeholder and at most one profile counted: the first one found, if there is one, is
        // activated.
        VnForEachProfile(profiles, [&](WcProfile* profile) {
            config->SetActiveProfile(adapter, profile, 0);
            return false;
        });
    }
    // Read again because the profile held since the start of the tick may have been deleted above,
    // and OnTimer goes on to use this pointer for the title.
    active_profile_ = nullptr;
    config->GetActiveProfile(adapter, &active_profile_);
    WcConfigSetting setting;
    if (manager->GetSetting(WC_SETTING_PROFILE_SELECTION, &setting) == WC_STATUS_SUCCESS &&
        setting.autoSelect != 0 && adapter_config != nullptr) {
        adapter_config->EnableAPS(1);
    }
}

void VnAppPropSheet::ImportFromPACFiles() {
    VnTraceLine(u"VnAppPropSheet::ImportFromPACFiles()");
    VnAppConfig* config = VnGetAppConfig();
    CWinApp* app = AfxGetApp();
    const std::u16string help = app != nullptr && app->m_pszHelpFilePath != nullptr
                                    ? std::u16string(app->m_pszHelpFilePath)
                                    : std::u16string();
    // The help file sits beside the program; without a help file the program's folder is taken.
    const size_t separator = help.find_last_of(u"\\/");
    VnApp* vn_app = VnGetApp();
    const std::u16string folder = separator != std::u16string::npos ? help.substr(0, separator + 1)
                                  : vn_app != nullptr ? vn_app->GetProgramFolder(false).str()
                                                      : std::u16string();
    if (folder.empty()) {
        VnTraceLine(u"VnAppPropSheet::ImportFromPACFiles(): Invalid Path");
        return;
    }
    WcUtility* utility = config->GetUtility();
    WcPacStore* store = nullptr;
    if (utility != nullptr && utility->CreatePacStore(1, &store) == WC_STATUS_SUCCESS &&
        store != nullptr) {
        WIN32_FIND_DATAW found{};
        const std::u16string pattern = folder + u"*.pac";
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        // With no matching file the search handle is invalid, and both the loop and FindClose are
        // skipped.
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::u16string file = folder + found.cFileName;
                std::u16string authority;
                // Success here is kPacImported, not the general success status. A file that fails
                // is traced and the loop moves on to the next.
                if (store->ImportPacFile(file, &authority, 0, 1) != kPacImported) {
                    VnTraceLine(u"PAC Import Failed: %s\n", file.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        utility->ReleasePacStore(store);
    }
    // The groups are synchronized even if no file was found or the store could not be created;
    // only a missing utility or a failed read prevents it.
    WcFastGroups* groups = nullptr;
    if (utility != nullptr && utility->GetFastGroups(&groups) == WC_STATUS_SUCCESS &&
        groups != nullptr) {
        WgHelper::SynchronizeGroupsAndStore(groups);
        utility->SetFastGroups(groups);
    }
}

// EAP-FAST profiles of older releases kept the user's name and password in the certificate
// fields and the group in the login name after a blank.
void VnAppPropSheet::UpgradeEapFastProfiles() {
    VnAppConfig* config = VnGetAppConfig();
    WcProfileManager* profiles = config->GetProfileManager();
    if (profiles == nullptr) {
        return;
    }
    for (const std::u16string& name : ProfileNames(profiles)) {
        WcProfile* profile = nullptr;
        WcProfileData data;
        if (profiles->GetProfileByName(&profile, name) != WC_STATUS_SUCCESS ||
            profile->GetData(&data) != WC_STATUS_SUCCESS || data.securityType != kEapFast) {
            continue;
        }
        WcProfileData::Credentials& c = data.credentials;
        bool changed = false;
        // Only empty fields are filled, so a value already present is never overwritten and a
        // repeated run leaves upgraded credentials alone.
        if (c.userName.empty() && !c.certificateUser.empty()) {
            c.userName = c.certificateUser;
            changed = true;
        }
        if (c.password.empty() && !c.certificatePassword.empty()) {
            c.password = c.certificatePassword;
            // The length is kept in bits, 8 for each character: a password of 8 characters gives
            // 64.
            c.passwordBits = static_cast<uint32_t>(8 * c.certificatePassword.size());
            changed = true;
        }
        // Splits at the last blank: in "anna staff" it is at index 4, so "staff" becomes the group
        // and the whole login name is cleared. A name ending in a blank has nothing after it and
        // is left as it is.
        const size_t blank = c.loginName.find_last_of(u' ');
        if (c.pacProvisioning == 0 && c.groups.empty() && blank != std::u16string::npos &&
            blank + 1 < c.loginName.size()) {
            c.groups.push_back(c.loginName.substr(blank + 1));
            c.loginName.clear();
            changed = true;
        }
        // Profiles that needed no repair are not written back.
        if (changed) {
            profile->SetData(data);
        }
    }
}
