// The main sheet's menus: the states of the main menu and of the tray menu as each opens, the
// profile and client-software submenus, the profile commands, the question before a profile that
// does not fit is activated, and the notification icon's choice.
#include <algorithm>

#include "app_ids.h"
#include "tray_ids.h"
#include "vn_app.h"
#include "vn_app_config.h"
#include "vn_app_prop_sheet.h"
#include "vn_configuration_page.h"
#include "vn_profile_facts.h"
#include "vn_profile_helper.h"
#include "vn_profile_walk.h"
#include "vn_trace.h"
#include "vn_tray_icon_choice.h"
#include "vn_tray_menu_list.h"

namespace {

constexpr UINT ID_TRAY_ICON = 32772;
constexpr UINT ID_HELP_CONTENTS = 32774;
constexpr UINT ID_DIAGNOSTICS = 32773;
constexpr UINT ID_DISPLAY_SETTINGS = 32780;
constexpr UINT ID_ABOUT = 32784;
constexpr UINT ID_AUTO_SELECT = 33302;
constexpr UINT ID_SCAN_LIST_SETTINGS = 33303;
constexpr UINT ID_SELECT_CLIENT = 33304;
// The client items need consecutive ids, since OnSelectClientFromMenu takes the type as the id
// minus 33306: this one gives 0, the next gives 1.
constexpr UINT ID_CLIENT_THIS = 33306;
constexpr UINT ID_CLIENT_WINDOWS = 33307;
constexpr UINT kFirstProfileItem = 32900;
// Inclusive, so the range holds 33000 - 32900 + 1 = 101 profile items.
constexpr UINT kLastProfileItem = 33000;
constexpr UINT IDS_ENABLE_TRAY_ICON = 139;
constexpr UINT IDS_DISABLE_TRAY_ICON = 140;
constexpr UINT IDS_ENABLE_RADIO = 141;
constexpr UINT IDS_DISABLE_RADIO = 142;
constexpr UINT IDS_SECURITY_NOT_VALID = 143;
constexpr UINT IDS_MODE_NOT_VALID = 144;
constexpr UINT IDS_AUTO_SELECT = 2202;
constexpr UINT IDS_SELECT_PROFILE = 2203;
constexpr UINT IDS_DISABLED_SUFFIX = 2204;
constexpr UINT IDS_SELECT_CLIENT = 2636;
constexpr UINT IDS_WINDOWS = 2569;
// Both positions are zero-based and count the tray menu's items before RemoveHiddenTrayItems has
// run.
constexpr int kProfileSubmenuPosition = 11;
constexpr int kClientSubmenuPosition = 12;
constexpr uint32_t kVendorWithoutRadioItem = 3;
constexpr uint32_t kWindows2000 = 5u << 16;  // the operating system version 5.0

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

void Enable(CMenu* menu, UINT id, bool enable) {
    menu->EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// ModifyMenu replaces the item's flags together with its text, so the grayed and checked bits are
// read first and passed back. An id the menu does not have reports -1 and is left alone, which
// lets callers rename without knowing which menu is open.
void Rename(CMenu* menu, UINT id, const CString& text) {
    const UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
    if (state != static_cast<UINT>(-1)) {
        menu->ModifyMenu(id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id,
                         text);
    }
}

// An item's text formatted with the application title from its template in the menu resource,
// so that formatting again never works on a text already formatted.
void FormatFromTemplate(CMenu* menu, UINT id, UINT resource) {
    CMenu templates;
    CString format;
    // The item's current text serves as the format only when the resource does not load or has no
    // text for this id.
    if (!templates.LoadMenu(resource) || templates.GetMenuString(id, format, MF_BYCOMMAND) <= 0) {
        menu->GetMenuString(id, format, MF_BYCOMMAND);
    }
    CString text;
    text.Format(format, static_cast<const WCHAR*>(Text(IDS_APPLICATION_TITLE)));
    Rename(menu, id, text);
}

struct ActiveProfileFacts {
    uint32_t security = 0;
    uint32_t credential_mode = 0;
    uint8_t manual_login = 0;
};

// The fields stay zero when there is no configuration, no active profile or no readable data. A
// caller that must tell this from a profile whose values are zero passes `read`.
ActiveProfileFacts ReadActiveProfileFacts(VnAppConfig* config, bool* read = nullptr) {
    ActiveProfileFacts facts;
    WcProfile* profile = nullptr;
    WcProfileData data;
    const bool ok = config != nullptr && config->GetActiveProfile(config->GetAdapter(), &profile) &&
                    profile->GetData(&data) == WC_STATUS_SUCCESS;
    if (ok) {
        facts = {data.securityType, data.credentials.mode, VnManualLoginAllowed(data)};
    }
    if (read != nullptr) {
        *read = ok;
    }
    return facts;
}

// A false result means "off" only when `known` is true; a failed query also returns false. Callers
// that enable an item because automatic selection is off must test both.
bool ApsActive(VnAppConfig* config, bool* known) {
    int active = 0;
    *known = config != nullptr && config->IsAPSActive(config->GetAdapter(), active);
    return active != 0;
}

}  // namespace

// The item states are set in layers, and a later step overrides an earlier one: the radio state
// first, then the tray's own preparation, then manual login, and last the adapter status and the
// client software, which only gray. Moving a step up can let an item be enabled again after a
// stricter rule had grayed it.
void VnAppPropSheet::OnInitMenu(CMenu* menu) {
    if (menu == nullptr) {
        return;
    }
    // The system menu keeps the states the size changes give it: it is neither the main menu
    // nor the tray's, whose submenus would otherwise be inserted into it.
    if (CMenu* system = GetSystemMenu(FALSE);
        system != nullptr && menu->m_hMenu == system->m_hMenu) {
        Default();
        return;
    }
    const bool main = GetMenu() != nullptr && menu->m_hMenu == GetMenu()->m_hMenu;
    if (main) {
        Default();
        FormatFromTemplate(menu, ID_HELP_CONTENTS, IDR_MAIN_MENU);
        FormatFromTemplate(menu, ID_ABOUT, IDR_MAIN_MENU);
    }
    // The text names the action a click will perform, so an enabled icon gets the "disable" text.
    Rename(menu, ID_TRAY_ICON,
           Text(tray_icon_enabled_ ? IDS_DISABLE_TRAY_ICON : IDS_ENABLE_TRAY_ICON));
    VnAppConfig* config = VnGetAppConfig();
    const ActiveProfileFacts facts = ReadActiveProfileFacts(config);
    // This works on the sheet's menu bar whichever menu is opening. Once the item is gone, further
    // calls find another id in its place and delete nothing.
    RemoveDiagnosticsItem();

    int32_t state = -1;
    const bool read = config != nullptr && config->GetRadioState(config->GetAdapter(), state);
    const UINT radio_dependent[] = {ID_DISPLAY_SETTINGS, ID_SCAN_LIST_SETTINGS, ID_SELECT_CLIENT,
                                    ID_TRAY_REAUTHENTICATE, ID_TRAY_MANUAL_LOGIN};
    // A failed read is treated like a radio that is not on. The radio switch itself is grayed here
    // only for the failed read, because a radio that is off must remain switchable.
    if (!read || state != WC_RADIO_ON) {
        for (UINT id : radio_dependent) {
            Enable(menu, id, false);
        }
        if (!read) {
            Enable(menu, ID_TRAY_RADIO, false);
        }
    }
    if (read) {
        if (state == WC_RADIO_ON) {
            for (UINT id : {ID_DISPLAY_SETTINGS, ID_SCAN_LIST_SETTINGS, ID_SELECT_CLIENT}) {
                Enable(menu, id, true);
            }
            Rename(menu, ID_TRAY_RADIO, Text(IDS_DISABLE_RADIO));
            bool known = false;
            const bool aps = ApsActive(config, &known);
            // Reauthentication needs a security type other than none and PSK, and automatic
            // selection known to be off. If that query fails, `known` is false and the item is
            // grayed.
            const bool reauthenticate = facts.security != WC_SECURITY_NONE &&
                                        facts.security != WC_SECURITY_PSK && known && !aps;
            Enable(menu, ID_TRAY_REAUTHENTICATE, reauthenticate);
            Enable(menu, ID_TRAY_MANUAL_LOGIN, reauthenticate && facts.manual_login != 0);
        } else {
            Rename(menu, ID_TRAY_RADIO, Text(IDS_ENABLE_RADIO));
        }
        Enable(menu, ID_TRAY_RADIO, config->GetPolicy(VN_POLICY_DISABLE_ON_LAN) != 1);
        // Software cannot undo a hardware switch, so both states with a hardware part gray the
        // item, even where the policy has just enabled it.
        if (state == WC_RADIO_HW_DISABLED || state == WC_RADIO_SW_HW_DISABLED) {
            Enable(menu, ID_TRAY_RADIO, false);
        }
    }
    if (!main) {
        PrepareTrayMenu(menu, state);
    }
    // This replaces the manual login state set above for a radio that is on. LEAP qualifies in any
    // credential mode, EAP-FAST only in mode 0; both also need the profile to allow manual login
    // and the radio to be read as on.
    const bool manual_login =
        (facts.security == WC_SECURITY_LEAP ||
         (facts.security == WC_SECURITY_EAP_FAST && facts.credential_mode == 0)) &&
        facts.manual_login != 0 && read && state == WC_RADIO_ON;
    // Must follow PrepareTrayMenu and precede the status test below, which can still gray the item
    // but does not enable it.
    Enable(menu, ID_TRAY_MANUAL_LOGIN, manual_login);
    // No configuration counts as status 0, so Exit is not grayed here in that case.
    const uint32_t status = config != nullptr ? config->GetStatusValue(config->GetAdapter()) : 0;
    if (status != 0) {
        Enable(menu, ID_TRAY_EXIT, false);
    }
    if (status != 0 || (config != nullptr && config->GetActiveSuppType() == 2)) {
        Enable(menu, ID_TRAY_MANUAL_LOGIN, false);
        Enable(menu, ID_TRAY_REAUTHENTICATE, false);
    }
    // PrepareTrayMenu has already deleted the item from a tray menu; deleting a missing command
    // just fails, so the repeat does no harm. For the main menu this is where it goes.
    if (static_cast<uint32_t>(vendor_) == kVendorWithoutRadioItem) {
        menu->DeleteMenu(ID_TRAY_RADIO, MF_BYCOMMAND);
    }
}

// Expects a menu without the two submenus: they are inserted on each call and an earlier pair is
// not removed, so preparing the same menu twice would show them twice.
void VnAppPropSheet::PrepareTrayMenu(CMenu* menu, int32_t radio_state) {
    VnAppConfig* config = VnGetAppConfig();
    FormatFromTemplate(menu, ID_TRAY_OPEN, IDR_TRAY);
    // While a radio switch is under way the user can neither open the window nor start a second
    // switch from the tray.
    if (radio_toggle_busy_) {
        Enable(menu, ID_TRAY_OPEN, false);
        Enable(menu, ID_TRAY_RADIO, false);
    }
    bool read = false;
    const ActiveProfileFacts facts = ReadActiveProfileFacts(config, &read);
    bool type9 = false;
    // When the active profile cannot be read, the reauthentication item keeps the state OnInitMenu
    // gave it and `type9` stays false.
    if (read) {
        bool known = false;
        const bool aps = ApsActive(config, &known);
        Enable(menu, ID_TRAY_REAUTHENTICATE,
               facts.security != WC_SECURITY_NONE && facts.security != WC_SECURITY_PSK &&
                   radio_state == WC_RADIO_ON && known && !aps);
        type9 = facts.security == 9;
    }
    // Any nonzero policy value checks the item and grays the radio switch, which the wired-LAN
    // rule then governs.
    const bool rule = config != nullptr && config->GetPolicy(VN_POLICY_DISABLE_ON_LAN) != 0;
    menu->CheckMenuItem(ID_TRAY_DISABLE_ON_LAN, MF_BYCOMMAND | (rule ? MF_CHECKED : MF_UNCHECKED));
    Enable(menu, ID_TRAY_RADIO, !rule && !radio_toggle_busy_);
    if (static_cast<uint32_t>(vendor_) == kVendorWithoutRadioItem) {
        menu->DeleteMenu(ID_TRAY_RADIO, MF_BYCOMMAND);
    }
    // Has to come after the Enable above, which looks only at the rule and the running switch and
    // would otherwise offer the item despite the hardware switch.
    if (radio_state == WC_RADIO_HW_DISABLED || radio_state == WC_RADIO_SW_HW_DISABLED) {
        Enable(menu, ID_TRAY_RADIO, false);
    }
    // With a nonzero adapter status the tray menu gets neither the profile nor the client software
    // submenu.
    if (config == nullptr || config->GetStatusValue(config->GetAdapter()) == 0) {
        TrayInitConfigMenu(menu, type9);
    }
    // Last, because the submenus go in at fixed positions that removed items would shift, and
    // because the separators can be tidied only once the remaining items are settled.
    RemoveHiddenTrayItems(menu);
}

void VnAppPropSheet::TrayInitConfigMenu(CMenu* menu, bool type9) {
    VnAppConfig* config = VnGetAppConfig();
    int32_t state = 0;
    // Only a successful reading other than "on" grays the submenus and their items; if the read
    // fails they stay usable.
    const bool radio_off = config != nullptr &&
                           config->GetRadioState(config->GetAdapter(), state) &&
                           state != WC_RADIO_ON;
    const UINT gray = radio_off ? MF_GRAYED : 0;
    CMenu profiles;
    profiles.CreatePopupMenu();
    // Rebuilt at every opening: OnSelectProfile turns an item id into an index of this list, so
    // names and items must be made together and in the same order.
    profile_names_.clear();
    WcAdapterConfig* adapter_config = config != nullptr ? config->GetAdapterConfig() : nullptr;
    if (adapter_config != nullptr) {
        int aps_count = 0;
        int aps_on = 0;
        adapter_config->IsAPSActive(&aps_on);
        // Automatic selection needs something to choose from, so its item appears from two
        // profiles up, and not when the active profile has type 9.
        if (adapter_config->GetAPSProfileCount(&aps_count) == WC_STATUS_SUCCESS && aps_count > 1 &&
            !type9) {
            profiles.AppendMenu(MF_STRING | gray | (aps_on ? MF_CHECKED : 0), ID_AUTO_SELECT,
                                Text(IDS_AUTO_SELECT));
            profiles.AppendMenu(MF_SEPARATOR);
        }
        CString active;
        config->GetActiveProfileName(config->GetAdapter(), active);
        std::vector<int> disabled;
        VnForEachProfile(config->GetProfileManager(), [&](WcProfile* profile) {
            std::u16string name;
            profile->GetName(&name);
            // Preset to 0, so a profile whose status cannot be read is still listed, without the
            // disabled suffix. One entry goes into each of the two vectors per profile, which
            // keeps their indexes equal.
            int off = 0;
            if (adapter_config->GetProfileDisableStatus(profile, &off) != WC_STATUS_SUCCESS) {
                VnTraceLine(
                    u"VnAppPropSheet::TrayInitConfigMenu(): Failed to get disable status\n");
            }
            profile_names_.emplace_back(name);
            disabled.push_back(off);
            return true;
        });
        // Only ids of the handled range act: names past it get no item.
        const size_t items =
            std::min<size_t>(profile_names_.size(), kLastProfileItem - kFirstProfileItem + 1);
        if (items < profile_names_.size()) {
            VnTraceLine(u"VnAppPropSheet::TrayInitConfigMenu(): %u profiles left out of the menu\n",
                        static_cast<unsigned>(profile_names_.size() - items));
            // Trimmed so that the list holds exactly the names that have an item; OnSelectProfile
            // uses its size as the upper bound.
            profile_names_.resize(items);
        }
        for (size_t i = 0; i < items; ++i) {
            CString label = profile_names_[i];
            if (disabled[i]) {
                label += Text(IDS_DISABLED_SUFFIX);
            }
            // With automatic selection on, that item carries the check mark and no profile does,
            // even though one is active.
            const bool checked = profile_names_[i] == active && !aps_on;
            profiles.AppendMenu(MF_STRING | gray | (checked ? MF_CHECKED : 0),
                                kFirstProfileItem + static_cast<UINT>(i), label);
        }
    }
    // Without a menu list nothing can be hidden, so the submenu is shown.
    const bool profile_submenu =
        tray_menu_list_ == nullptr || tray_menu_list_->IsVisible(VnTrayMenuList::kSelectProfile);
    if (profile_submenu) {
        // Detach gives up the handle because the tray menu owns the popup once it is inserted;
        // otherwise the CMenu destructor would destroy a submenu still in use.
        menu->InsertMenu(kProfileSubmenuPosition, MF_BYPOSITION | MF_POPUP | gray,
                         reinterpret_cast<UINT_PTR>(profiles.Detach()), Text(IDS_SELECT_PROFILE));
    }
    CMenu clients;
    clients.CreatePopupMenu();
    // Type 1 marks the Windows item; every other type marks the application's own.
    const bool windows = config != nullptr && config->GetActiveSuppType() == 1;
    clients.AppendMenu(MF_STRING | gray | (windows ? 0 : MF_CHECKED), ID_CLIENT_THIS,
                       Text(IDS_APPLICATION_TITLE));
    Clientcore* root = config != nullptr ? config->GetRoot() : nullptr;
    // The Windows item is left out only on version 5.0 (5 << 16 = 327680), and even there it stays
    // while it is the active choice, so that the menu can show its check mark. An unknown version
    // keeps the item.
    if (windows || root == nullptr || root->GetOsVersion() != kWindows2000) {
        clients.AppendMenu(MF_STRING | gray | (windows ? MF_CHECKED : 0), ID_CLIENT_WINDOWS,
                           Text(IDS_WINDOWS));
    }
    // Without the profile submenu, the client software's takes its place.
    menu->InsertMenu(profile_submenu ? kClientSubmenuPosition : kProfileSubmenuPosition,
                     MF_BYPOSITION | MF_POPUP | gray, reinterpret_cast<UINT_PTR>(clients.Detach()),
                     Text(IDS_SELECT_CLIENT));
}

void VnAppPropSheet::RemoveHiddenTrayItems(CMenu* menu) {
    if (tray_menu_list_ == nullptr) {
        return;
    }
    for (int i = 0; i < tray_menu_list_->GetCount(); ++i) {
        // An entry with command id 0 has nothing that could be deleted by command, so it is
        // skipped.
        if (tray_menu_list_->GetCommandId(i) != 0 && !tray_menu_list_->IsVisible(i)) {
            menu->DeleteMenu(tray_menu_list_->GetCommandId(i), MF_BYCOMMAND);
        }
    }
    if (!tray_menu_list_->IsPreferencesVisible()) {
        menu->DeleteMenu(tray_menu_list_->GetPreferencesCommandId(), MF_BYCOMMAND);
    }
    const auto separator = [&](int position) {
        return (menu->GetMenuState(position, MF_BYPOSITION) & MF_SEPARATOR) != 0;
    };
    // After a deletion the next item moves into the same position, so the index advances only when
    // nothing was deleted. A run of three separators thus shrinks to one.
    for (int position = 1; position < menu->GetMenuItemCount();) {
        if (separator(position) && separator(position - 1)) {
            menu->DeleteMenu(position, MF_BYPOSITION);
        } else {
            ++position;
        }
    }
    if (menu->GetMenuItemCount() > 0 && separator(0)) {
        menu->DeleteMenu(0, MF_BYPOSITION);
    }
    // Counted again after the possible deletion at the top. An emptied menu gives -1 and is left
    // alone.
    const int last = menu->GetMenuItemCount() - 1;
    if (last >= 0 && separator(last)) {
        menu->DeleteMenu(last, MF_BYPOSITION);
    }
}

void VnAppPropSheet::RemoveDiagnosticsItem() {
    CMenu* bar = GetMenu();
    CMenu* first = bar != nullptr ? bar->GetSubMenu(0) : nullptr;
    if (first == nullptr) {
        return;
    }
    CString radio;
    first->GetMenuString(ID_TRAY_RADIO, radio, MF_BYCOMMAND);
    // The radio item, when present, pushes the diagnostics item from position 2 to 3. The id is
    // compared before anything is deleted, so a different layout is left untouched.
    const int position = radio.IsEmpty() ? 2 : 3;
    if (first->GetMenuItemID(position) == ID_DIAGNOSTICS) {
        // The higher position goes first; deleting the one before it first would shift the
        // diagnostics item down by one.
        first->DeleteMenu(position, MF_BYPOSITION);
        first->DeleteMenu(position - 1, MF_BYPOSITION);
    }
}

void VnAppPropSheet::OnProfileItem(UINT id) {
    OnSelectProfile(id);
}

void VnAppPropSheet::OnSelectProfile(UINT id) {
    // Item 32903 gives index 3, the fourth name of the last tray menu. An id below the range wraps
    // to a huge number in unsigned arithmetic, hence the separate test on the id.
    const size_t index = id - kFirstProfileItem;
    VnAppConfig* config = VnGetAppConfig();
    if (id < kFirstProfileItem || index >= profile_names_.size() || config == nullptr ||
        config->GetProfileManager() == nullptr) {
        return;
    }
    WcProfile* profile = nullptr;
    // The profile is looked up by name at the click, since the menu kept no pointers and the
    // profile may be gone by then. The compatibility check comes before any change, so a refusal
    // leaves the active profile and automatic selection as they were.
    if (config->GetProfileManager()->GetProfileByName(&profile, profile_names_[index].str()) !=
            WC_STATUS_SUCCESS ||
        profile == nullptr || !ConfirmProfileFits(profile)) {
        return;
    }
    if (WcAdapterConfig* adapter_config = config->GetAdapterConfig()) {
        // A manual choice ends automatic selection; the menu also checks a profile only while that
        // is off.
        adapter_config->EnableAPS(0);
        config->SetActiveProfile(config->GetAdapter(), profile, 0);
    }
    PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
}

void VnAppPropSheet::OnToggleAutoSelect() {
    VnAppConfig* config = VnGetAppConfig();
    WcAdapterConfig* adapter_config = config != nullptr ? config->GetAdapterConfig() : nullptr;
    int active = 0;
    // The new value is the opposite of the one just read, so a failed read changes nothing and
    // requests no refresh.
    if (adapter_config != nullptr && adapter_config->IsAPSActive(&active) == WC_STATUS_SUCCESS) {
        adapter_config->EnableAPS(active ? 0 : 1);
        PostMessage(VN_WM_REFRESH_PROFILE_PAGE, 0, 0);
    }
}

void VnAppPropSheet::OnToggleTrayIcon() {
    // This flag is the user's choice, while tray_icon_visible_ is what currently applies.
    // UpdateTrayIcon may hide an enabled icon again when the monitor does not answer, but it
    // leaves this flag alone, so the icon can return later.
    tray_icon_enabled_ = tray_icon_enabled_ ? 0 : 1;
    SetTrayIconVisible(tray_icon_enabled_);
    WgRegKey key;
    // If the key cannot be created or opened, the choice holds in the member only.
    if (key.CreateKey(HKEY_LOCAL_MACHINE, kVnSettingsKey)) {
        key.SetValue(u"ShowTray", static_cast<DWORD>(tray_icon_enabled_));
    }
}

// On Yes the sheet opens on the profile page, whose editor takes the profile at the page of
// the check that failed.
int VnAppPropSheet::ConfirmProfileFits(WcProfile* profile) {
    VnAppConfig* config = VnGetAppConfig();
    // With nothing to check against, any profile that is not null passes.
    if (config == nullptr) {
        return profile != nullptr ? 1 : 0;
    }
    const int result = VnProfileHelper(config->GetUtility(), config->GetProfileManager())
                           .CheckProfileCompatibility(profile, config->GetAdapter());
    // Only these two results have a question. Any other failure returns 0 without asking.
    const UINT question = result == VnProfileHelper::kSecurityNotSupported ? IDS_SECURITY_NOT_VALID
                          : result == VnProfileHelper::kModeNotSupported   ? IDS_MODE_NOT_VALID
                                                                           : 0;
    // The user is asked only while the driver is up; the answer decides whether the editor opens,
    // not what is returned.
    if (question != 0 && config->IsDriverUp(config->GetAdapter()) &&
        WgHelper::ShowMessageBox(this, question, IDS_SHEET_CAPTION, MB_YESNO) == IDYES) {
        OnTrayLaunchApp();
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // The window may be minimized as well as hidden, so it is restored before the page is
        // activated.
        if (GetWindowPlacement(&placement)) {
            placement.showCmd = SW_RESTORE;
            SetWindowPlacement(&placement);
        }
        if (profile_page_ != nullptr) {
            SetActivePage(profile_page_.get());
            int rssi = 0;
            // The signal strength value is not used; a successful reading is the condition for
            // opening the editor.
            if (config->GetMonitor() != nullptr &&
                config->GetMonitor()->GetRSSI(&rssi) == WG_STATUS_SUCCESS) {
                profile_page_->EditProfile(profile, result);
            }
        }
    }
    // Reports the check made before any editing. A profile corrected in the editor still gives 0
    // here, so OnSelectProfile does not activate it and the user has to select it again.
    return result == VnProfileHelper::kFits ? 1 : 0;
}

void VnAppPropSheet::SetTrayIconVisible(int visible) {
    tray_icon_visible_ = visible;
    UpdateTrayIcon();
}

// Calls itself through SetTrayIconVisible when the visibility has to change. The nested call hands
// over the icon, and the outer one then finds last_tray_icon_id_ equal and does nothing more. When
// the monitor stops answering, for instance, the nested call sets icon 0 and the outer `icon` is
// still 0.
void VnAppPropSheet::UpdateTrayIcon() {
    VnAppConfig* config = VnGetAppConfig();
    // Brings back an icon that was hidden because the monitor had stopped answering, provided the
    // user has it enabled.
    if (!tray_icon_visible_ && MonitorAnswers() && tray_icon_enabled_) {
        SetTrayIconVisible(1);
    }
    unsigned icon = 0;
    if (tray_icon_visible_) {
        if (MonitorAnswers()) {
            // Neither the configuration nor the monitor is tested for null here, so MonitorAnswers
            // must return false whenever one of them is missing.
            WgAdapterMonitor* monitor = config->GetMonitor();
            VnTrayIconFacts facts;
            monitor->GetConnectionMode(&facts.connection_mode);
            monitor->GetRadioEnableStatus(&facts.radio_status);
            facts.associated = monitor->IsAssociated() != 0;
            int rssi = 0;
            // Without a reading the level keeps the default of VnTrayIconFacts; the capabilities
            // below do the same when their query fails.
            if (monitor->GetRSSI(&rssi) == WG_STATUS_SUCCESS) {
                config->SignalStrength(config->GetAdapter(), rssi, facts.level);
            }
            WcCapabilities capabilities{};
            WcUtility* utility = config->GetUtility();
            if (utility != nullptr &&
                utility->GetCapabilities(config->GetAdapter(), &capabilities) ==
                    WC_STATUS_SUCCESS) {
                facts.capability_a = utility->IsCapabilityA(capabilities) != 0;
                facts.capability_b = utility->IsCapabilityB(capabilities) != 0;
                facts.capability_11n = utility->IsCapabilityN(capabilities) != 0;
            }
            config->GetState(config->GetAdapter(), facts.adapter_state);
            icon = VnChooseTrayIcon(facts);
        } else {
            SetTrayIconVisible(0);
        }
    }
    // The icon is touched only on a change, so frequent calls cost no needless update. The member
    // starts at -1, which no chosen icon matches, so the first call with a tray icon present goes
    // through even for icon 0.
    if (static_cast<int>(icon) != last_tray_icon_id_ && tray_icon_ != nullptr) {
        last_tray_icon_id_ = static_cast<int>(icon);
        tray_icon_->SetIcon(icon);
    }
}
