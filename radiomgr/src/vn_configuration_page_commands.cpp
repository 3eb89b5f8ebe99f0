// The profile commands of VnConfigurationPage: create, edit, activate and remove profiles, import
// and export them as ".prf" files, create or edit one from the available networks, and order
// them for automatic selection.
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "profile_page_ids.h"
#include "vn_configuration_page.h"
#include "vn_dialog_texts.h"
#include "vn_intl_file_dialog.h"
#include "vn_load_string.h"
#include "vn_program_folder.h"
#include "win32/process.h"
#include "window/user.h"

using namespace profile_page;

namespace {

constexpr char16_t kSource[] = u"VnConfigurationPage";
constexpr char16_t kProfileFilter[] = u"Config files (*.prf)|*.prf||";
// The dialogs' default extension: what a name typed without one gets.
constexpr char16_t kProfileExtension[] = u"prf";

// The credential settings whose change makes the cached credentials stale.
bool CredentialsDiffer(const WcProfileData::Credentials& a, const WcProfileData::Credentials& b) {
    // flags[2] takes no part: a change there alone counts as no difference, so EditProfile then
    // keeps the cached credentials.
    return a.mode != b.mode || a.userName != b.userName || a.password != b.password ||
           a.savePassword != b.savePassword || a.domain != b.domain ||
           a.certificateUser != b.certificateUser ||
           a.certificatePassword != b.certificatePassword || a.eapMethod != b.eapMethod ||
           a.flags[0] != b.flags[0] || a.flags[1] != b.flags[1] || a.flags[3] != b.flags[3];
}

// A profile name as a file name in the program's folder: characters that name a folder or are not
// allowed in a file name become '_', and a name of dots only is not a folder either.
std::u16string FileNameOf(const std::u16string& name) {
    // "Lab/2:a" becomes "Lab_2_a" and ".." becomes "__". An empty name stays empty, so OnExport
    // tests for that case itself.
    std::u16string file = name;
    for (char16_t& unit : file) {
        if (unit < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(unit) != std::u16string::npos) {
            unit = u'_';
        }
    }
    if (file.find_first_not_of(u'.') == std::u16string::npos) {
        file = std::u16string(file.size(), u'_');
    }
    return file;
}

std::u16string Line(const char16_t* format, const char16_t* argument = kSource) {
    CString line;
    line.Format(format, argument);
    return line.str();
}

}  // namespace

// A store that is absent or cannot be counted gives FALSE, so callers still have to test the store
// themselves. 15 profiles pass, 16 show kLimitReached and 17 show kLimitCrossed.
BOOL VnConfigurationPage::CheckProfileLimit() {
    WcProfileManager* profiles = context_.ProfileManager();
    int count = 0;
    if (profiles == nullptr || profiles->GetProfileCount(&count) != WC_STATUS_SUCCESS ||
        count < kMaxProfiles) {
        return FALSE;
    }
    CString text;
    text.Format(VnLoadString(count == kMaxProfiles ? kLimitReached : kLimitCrossed), u"TQZ");
    WgHelper::ShowMessageBox(this, text, kSheetCaption, MB_OK);
    return TRUE;
}

// Starts from a blank record and fills in what can be read; a failed query leaves that member at
// its default and does not stop the rest. The profile names serve CreateNewProfile as well as the
// editor.
void VnConfigurationPage::FillVirtualAdapter(WgVirtualAdapter* record) {
    *record = WgVirtualAdapter{};
    std::u16string country;
    if (context_.GetCountry(&country)) {
        record->country = country;
    }
    WcCapabilities capabilities;
    if (WcUtility* utility = context_.Utility();
        utility != nullptr &&
        utility->GetCapabilities(context_.Adapter(), &capabilities) == WC_STATUS_SUCCESS) {
        // The capabilities are copied as raw bytes, so the sizes must agree; the assertion stops
        // the build if only one side changes.
        static_assert(sizeof(capabilities) == std::tuple_size_v<decltype(record->capabilities)>);
        std::memcpy(record->capabilities.data(), &capabilities, sizeof capabilities);
    }
    record->clientSoftware = context_.GetActiveSuppType();
    if (WcProfileManager* profiles = context_.ProfileManager()) {
        WcProfile* profile = nullptr;
        WcStatus status = profiles->GetFirstProfile(&profile);
        while (status == WC_STATUS_SUCCESS && profile != nullptr) {
            std::u16string name;
            if (profile->GetName(&name) == WC_STATUS_SUCCESS) {
                record->profileNames.push_back(name);
            }
            status = profiles->GetNextProfile(&profile);
        }
    }
    record->allowModifyAutoPac = context_.GetPolicy(VN_POLICY_ALLOW_MODIFY_AUTO_PAC_SETTING);
    uint32_t domain = 0;
    if (WgAdapterMonitor* monitor = context_.Monitor();
        monitor != nullptr && monitor->GetRegulatoryDomain(&domain) == WG_STATUS_SUCCESS) {
        record->regulatoryDomain = domain;
    }
}

// The result is written to `data` only after OK, so a cancelled edit brings no changes back.
// editor_ points at a local object: it is set around DoModal and cleared before the editor goes
// out of scope, so what OpenEditor returns must not be kept.
INT_PTR VnConfigurationPage::RunEditor(WcProfileData* data, int in_order, int start_page) {
    WgVirtualAdapter adapter;
    FillVirtualAdapter(&adapter);
    WgConfigPropSheet editor(VnLoadString(kEditorCaption), nullptr, 0);
    editor.Initialize(adapter, *data, in_order, nullptr);
    // The editor's pages are the general and the security one: a start page it does not have
    // (the wireless mode has no page of its own) opens the first.
    if (start_page > 0 && start_page < editor.GetPageCount()) {
        editor.SetActivePage(start_page);
    }
    editor_ = &editor;
    INT_PTR answer = editor.DoModal();
    if (answer == IDOK) {
        editor.UpdateProfile(data);
    }
    editor_ = nullptr;
    return answer;
}

void VnConfigurationPage::ShowStoreFailure(WcStatus status) {
    ShowMessage(status == STORAGE_ERROR || status == STORAGE_ERROR_WRITE ? kStoreFailed
                                                                         : kInvalidData);
}

void VnConfigurationPage::OnNew() {
    // The type passed here has no effect: without an SSID, CreateNewProfile keeps the network type
    // of the defaults.
    CreateNewProfile(u"", 1);
}

// Works on local data until the editor is confirmed; the store gets a new profile only after OK,
// so a cancelled editor leaves nothing behind. The notice about another client in control only
// informs, and creation goes on.
void VnConfigurationPage::CreateNewProfile(const std::u16string& ssid, uint32_t network_type) {
    if (CheckProfileLimit()) {
        Trace(u"MAX_PROFILE_COUNT reached. Cannot create more profiles\n");
        return;
    }
    const DWORD client = context_.GetActiveSuppType();
    if (client == 1 || client == 2) {
        ShowMessage(client == 1 ? kWindowsControls : kThirdPartyControls);
    }
    WcProfileManager* profiles = context_.ProfileManager();
    if (profiles == nullptr) {
        Trace(Line(u"%s ProfileManager not found\n"));
        return;
    }
    WcProfileData data;
    if (WgHelper::GetProfileDefaults(&data) != WG_STATUS_SUCCESS) {
        Trace(Line(u"%s GetProfileDefaults Failed\n"));
        return;
    }
    bool activate = false;
    if (!ssid.empty()) {
        activate = !IsChecked(kAutoSelect);
        data.ssids[0] = ssid;
        data.networkType = network_type;
        if (network_type == 0) {
            data.adHocBand = 0;
        }
    }
    if (context_.GetPolicy(VN_POLICY_USE_PRIVATE_PROFILES) != 0) {
        std::array<WCHAR, 256> user{};
        DWORD size = user.size();
        data.scope = 2;
        if (GetUserNameW(user.data(), &size)) {
            data.owner = user.data();
        }
    }
    WgVirtualAdapter adapter;
    FillVirtualAdapter(&adapter);
    // A default name that is already taken is blanked, so the editor does not open with a
    // duplicate.
    for (const std::u16string& name : adapter.profileNames) {
        if (name == data.name) {
            data.name.clear();
            break;
        }
    }
    if (RunEditor(&data, 0, 0) != IDOK) {
        return;
    }
    CWaitCursor wait;
    WcProfile* profile = nullptr;
    if (profiles->CreateProfile(&profile, 0) != WC_STATUS_SUCCESS || profile == nullptr) {
        Trace(Line(u"%s ProfileManager failed to create a profile\n"));
        return;
    }
    // The profile already exists in the store at this point, so it is deleted again when its data
    // is refused; otherwise an entry without its data would remain.
    if (WcStatus status = profile->SetData(data); status != WC_STATUS_SUCCESS) {
        profiles->DeleteProfile(profile);
        ShowStoreFailure(status);
        return;
    }
    // The row is appended, so the count before adding is its index: with rows 0 to 2 the new one
    // is row 3.
    const int row = list_.GetItemCount();
    AddProfileRow(profile);
    list_.SetFocus();
    SelectRow(row);
    list_.EnsureVisible(row, FALSE);
    if (activate && !context_.SetActiveProfile(profile, 0)) {
        Trace(Line(u"%s Failed to activate new profile\n"));
    }
    // Comes after the activation, so that the buttons are set for the profile that is active now.
    RevealSelection();
}

void VnConfigurationPage::OnModify() {
    WcProfileManager* profiles = context_.ProfileManager();
    WcProfile* profile = nullptr;
    if (SelectedRow() < 0 || profiles == nullptr) {
        return;
    }
    if (profiles->GetProfileByName(&profile, SelectedName().str()) != WC_STATUS_SUCCESS ||
        profile == nullptr) {
        Trace(u"Failed to get Profile\n");
        return;
    }
    // The result has two uses: 1 or 2 picks the question and is then the editor's start page. A
    // result other than 0, 1 or 2 ends the command without a message.
    int check = context_.CheckProfileCompatibility(profile, nullptr);
    if (check == 0) {
        EditProfile(profile, 0);
    } else if ((check == 1 || check == 2) &&
               ShowMessage(check == 1 ? kSecurityNotValid : kModeNotValid, MB_YESNO) == IDYES) {
        EditProfile(profile, check);
    }
}

// Before the page is initialised only the pointer is kept, and a later request replaces an earlier
// one, so the profile must still exist when OnInitDialog runs the edit. Afterwards a row must be
// selected, or nothing is edited.
void VnConfigurationPage::EditProfile(WcProfile* profile, int start_page) {
    if (!initialised_) {
        deferred_ = {true, profile, start_page};
        return;
    }
    const DWORD client = context_.GetActiveSuppType();
    if (client == 1 || client == 2) {
        ShowMessage(client == 1 ? kWindowsControls : kThirdPartyControls);
    }
    const int row = SelectedRow();
    WcProfileManager* profiles = context_.ProfileManager();
    if (row >= 0 && profile != nullptr && profiles != nullptr) {
        const int active_index = context_.GetActiveProfileIndex();
        bool was_active = active_index >= 0 && active_index == row;
        WcProfileData before, edit;
        profile->GetData(&before);
        edit = before;
        std::u16string name;
        profile->GetName(&name);
        int in_order = 0;
        if (WcAdapterConfig* config = context_.Config()) {
            int count = 0;
            config->GetAPSProfileCount(&count);
            for (int i = 0; i < count && in_order == 0; ++i) {
                std::u16string entry;
                in_order =
                    config->GetAPSProfileName(i, &entry) == WC_STATUS_SUCCESS && entry == name;
            }
        }
        WcProfile* copy = nullptr;
        // Once the copy is made, the scope 0 profile itself is left alone and the user edits the
        // copy. It starts without a name, outside the order and not active, since the original's
        // place does not pass to it. `before` is read again so that later comparisons are made
        // against the copy.
        if (context_.GetPolicy(VN_POLICY_USE_PRIVATE_PROFILES) != 0 && before.scope == 0 &&
            profiles->CreateUserCopy(&copy, profile) == WC_STATUS_SUCCESS && copy != nullptr) {
            copy->GetData(&before);
            edit = before;
            edit.name.clear();
            edit.scope = 2;
            in_order = 0;
            was_active = false;
            profile = copy;
        }
        if (RunEditor(&edit, in_order, start_page) != IDOK) {
            if (copy != nullptr) {
                // The copy was made before the editor opened, so a cancelled edit has to take it
                // out again.
                profiles->DeleteProfile(copy);
            }
        } else {
            CWaitCursor wait;
            if (!(edit == before)) {
                if (WcStatus status = profile->SetData(edit); status != WC_STATUS_SUCCESS) {
                    ShowStoreFailure(status);
                    return;
                }
                // Follows SetData, so that the active profile is applied again with its new
                // values.
                if (was_active) {
                    context_.SetActiveProfile(profile, 0);
                }
                // Rows hold names and profiles are looked up by them, so after a rename the old
                // row would find nothing; the list is rebuilt.
                if (edit.name != before.name) {
                    RefillProfileList();
                    int active = 0;
                    if (WcAdapterConfig* config = context_.Config();
                        config != nullptr && config->IsAPSActive(&active) == WC_STATUS_SUCCESS &&
                        active != 0) {
                        context_.SetActiveProfile(profile, 0);
                    }
                }
                // The type before the edit decides: a profile leaving LEAP with changed
                // credentials has its cache cleared, one that comes to LEAP from a type not named
                // here does not.
                if ((before.securityType == WC_SECURITY_LEAP ||
                     before.securityType == WC_SECURITY_EAP_FAST) &&
                    CredentialsDiffer(before.credentials, edit.credentials)) {
                    context_.ClearCachedCredentials(profile);
                }
                list_.SetFocus();
                list_.Invalidate();
                // A rebuild drops the selection, so it is set again, held to the last row: row 4
                // in a list that now has 4 rows becomes row 3.
                SelectRow(row < list_.GetItemCount() ? row : list_.GetItemCount() - 1);
            }
        }
    }
    UpdateButtons();
}

void VnConfigurationPage::OnActivate() {
    const CString name = SelectedName();
    if (SelectedRow() < 0 || name.IsEmpty()) {
        return;
    }
    const DWORD client = context_.GetActiveSuppType();
    if (client == 2) {
        ShowMessage(kThirdPartyControls);
    }
    WcProfileManager* profiles = context_.ProfileManager();
    WcProfile* profile = nullptr;
    bool type9 = false;
    if (profiles != nullptr &&
        profiles->GetProfileByName(&profile, name.str()) == WC_STATUS_SUCCESS &&
        profile != nullptr) {
        WcProfileData data;
        profile->GetData(&data);
        type9 = data.securityType == 9;
    } else {
        profile = nullptr;
    }
    // The notice is left out in one case: the active profile has security type 9 and the chosen
    // one does not. Showing it does not end the command; a profile that was found still goes on to
    // the check below.
    if (client == 1 && !(!type9 && active_type9_)) {
        ShowMessage(kWindowsControls);
    }
    if (profile == nullptr) {
        return;
    }
    int check = context_.CheckProfileCompatibility(profile, context_.Adapter());
    if (check == 1 || check == 2) {
        if (ShowMessage(check == 1 ? kSecurityNotValid : kModeNotValid, MB_YESNO) == IDYES) {
            EditProfile(profile, check);
        }
    } else if (check == 0 && context_.SetActiveProfile(profile, 0)) {
        // UpdateActiveProfile goes first because it sets active_type9_, which UpdateButtons reads.
        UpdateActiveProfile();
        UpdateButtons();
    }
}

void VnConfigurationPage::OnRemove() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // Remove is disabled for the active profile, but another profile can become active after the
    // buttons were last set, so this is checked again.
    const int active = context_.GetActiveProfileIndex();
    if (active >= 0 && active == row) {
        ShowMessage(kActiveCannotGo);
        list_.SetFocus();
        return;
    }
    WcProfileManager* profiles = context_.ProfileManager();
    WcProfile* profile = nullptr;
    if (profiles != nullptr &&
        profiles->GetProfileByName(&profile, SelectedName().str()) == WC_STATUS_SUCCESS &&
        profile != nullptr) {
        // Needs the profile, so it must come before the deletion.
        context_.ClearCachedCredentials(profile);
        profiles->DeleteProfile(profile);
    }
    int count = 0;
    if (profiles != nullptr) {
        profiles->GetProfileCount(&count);
    }
    // The row goes whatever the store answered; if the store still holds the profile, the counts
    // differ and the next PeriodicRefresh rebuilds the list.
    list_.DeleteItem(row);
    // Selects the row that moved up, or else the new last one. From four profiles, removing row 1
    // leaves 3 > 1 and selects row 1; removing row 3 makes 3 > 3 false and selects row 2.
    const int next = count > row || row == 0 ? row : row - 1;
    list_.SetFocus();
    SelectRow(next);
    RevealSelection();
}

void VnConfigurationPage::OnImport() {
    if (CheckProfileLimit()) {
        Trace(u"MAX_PROFILE_COUNT reached. Cannot create more profiles\n");
        return;
    }
    const CString title = VnLoadString(kImportTitle);
    CIntlFileDialog dialog(TRUE, kProfileExtension, VnInFolder(u"*.prf").c_str(),
                           OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kProfileFilter,
                           nullptr);
    // The dialog holds only a pointer to the text, so `title` has to live until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    WcProfileManager* profiles = context_.ProfileManager();
    if (dialog.DoModal() != IDOK || profiles == nullptr) {
        return;
    }
    WcProfile* profile = nullptr;
    WcStatus status = profiles->ImportProfile(&profile, dialog.GetPathName().str());
    if (status == WC_STATUS_SUCCESS) {
        const int row = list_.GetItemCount();
        AddProfileRow(profile);
        list_.SetFocus();
        SelectRow(row);
        list_.EnsureVisible(row, FALSE);
        RevealSelection();
    } else {
        ::MessageBoxW(
            m_hWnd,
            VnLoadString(status == WC_STATUS_PROFILE_EXISTS ? kProfileExists : kImportError),
            nullptr, MB_OK);
    }
}

void VnConfigurationPage::OnExport() {
    if (SelectedRow() < 0) {
        ::MessageBoxW(m_hWnd, VnLoadString(kSelectFirst), nullptr, MB_OK);
        return;
    }
    // The name is taken before the dialog and looked up after it, so a profile removed meanwhile
    // is not exported. Only the suggested file name goes through FileNameOf: "Home/5G" is offered
    // as "Home_5G.prf" but still looked up as "Home/5G".
    const std::u16string name = SelectedName().str();
    const CString title = VnLoadString(kExportTitle);
    // A new file may be chosen: the dialog does not ask for an existing one.
    CIntlFileDialog dialog(FALSE, kProfileExtension,
                           VnInFolder(name.empty() ? u"" : FileNameOf(name) + u".prf").c_str(),
                           OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                           kProfileFilter, nullptr);
    dialog.m_ofn.lpstrTitle = title;
    WcProfileManager* profiles = context_.ProfileManager();
    WcProfile* profile = nullptr;
    if (dialog.DoModal() == IDOK && profiles != nullptr &&
        profiles->GetProfileByName(&profile, name) == WC_STATUS_SUCCESS && profile != nullptr) {
        profiles->ExportProfile(profile, dialog.GetPathName().str(), u"");
    }
}

void VnConfigurationPage::OnScan() {
    if (CWnd* sheet = GetParent()) {
        sheet->PostMessage(WM_APP + 0x3C, 0, 0);
    }
    VnNetworkRequest request;
    context_.RunAvailableNetworks(&request);
    // An edit is carried out before a creation when both are asked for. RefreshPage comes last, so
    // the list shows the result of both, with the active profile selected.
    if (request.modify) {
        EditProfile(request.modifyProfile, request.modifyReason);
    }
    if (request.create) {
        CreateNewProfile(request.createSsid, request.createInfrastructure);
    }
    RefreshPage();
}

void VnConfigurationPage::OnOrder() {
    WcProfileManager* profiles = context_.ProfileManager();
    WcAdapterConfig* config = context_.Config();
    if (profiles == nullptr || config == nullptr) {
        return;
    }
    std::vector<std::u16string> all, ordered;
    WcProfile* profile = nullptr;
    WcStatus status = profiles->GetFirstProfile(&profile);
    while (status == WC_STATUS_SUCCESS && profile != nullptr) {
        std::u16string name;
        if (config->CheckAutoSelectable(profile) == WC_STATUS_SUCCESS &&
            profile->GetName(&name) == WC_STATUS_SUCCESS) {
            all.push_back(name);
        }
        status = profiles->GetNextProfile(&profile);
    }
    int count = 0;
    config->GetAPSProfileCount(&count);
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        if (config->GetAPSProfileName(i, &name) == WC_STATUS_SUCCESS) {
            ordered.push_back(name);
        }
    }
    // Kept for comparison, so that OK with an unchanged order writes nothing.
    const std::vector<std::u16string> before = ordered;
    WgOrderProfilesDlg dialog(all, ordered, nullptr);
    if (dialog.DoModal() != IDOK || ordered == before) {
        return;
    }
    std::vector<WcProfile*> order;
    for (const std::u16string& name : ordered) {
        WcProfile* found = nullptr;
        // Names are turned back into profiles; one no longer in the store is dropped, so the saved
        // order can be shorter than the chosen one.
        if (profiles->GetProfileByName(&found, name) == WC_STATUS_SUCCESS && found != nullptr) {
            order.push_back(found);
        }
    }
    config->SetAPSOrder(order.data(), static_cast<int>(order.size()));
    // The number of ordered names may have changed: going from two to one makes UpdateAutoSelect
    // clear a ticked box and switch automatic selection off.
    UpdateAutoSelect();
    if (profiles->RefreshFromStorage(0) != WC_STATUS_SUCCESS) {
        Trace(u"VnConfigurationPage::OnOrder() Failed RefreshFromStorage\n");
    }
}
