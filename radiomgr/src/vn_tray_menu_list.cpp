/*
 * Holds the tray menu's entries with two flags each, visible and offered, and the program's
 * autostart setting. Visibility is stored as one registry value per entry, while the offered flags
 * share one bit mask in which an entry's position in items_ is its bit. The constructor builds the
 * entries, reads the autostart state, applies the first-run step and then loads the mask, in that
 * order. Menu settings are kept per user, autostart for the whole machine.
 */
#include "vn_tray_menu_list.h"

#include "guicore/guicore.h"
#include "tray_ids.h"
#include "win32/module.h"

namespace {

constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
constexpr char16_t kOfferedValue[] = u"KOVUPreferences";
// Bits 0 to 9 set, which covers the eight entries; a larger stored mask is treated as unreadable.
constexpr DWORD kAllOffered = 1023;
constexpr uint32_t kVendorWithoutRadioItem = 3;

CString String(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

CString OpenLabel() {
    CString label = String(IDS_TRAY_OPEN);
    const CString title = String(IDS_TRAY_APP_TITLE);
    if (!title.IsEmpty()) {
        label += u" " + title;
    }
    return label;
}

// The program's full path; empty when it does not fit MAX_PATH units, as a cut path would start
// nothing.
CString ModulePath() {
    WCHAR path[MAX_PATH] = {};
    // A path that was cut returns MAX_PATH itself and a failure returns 0, so both end as an empty
    // string.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length < MAX_PATH ? CString(std::u16string(path, length)) : CString();
}

}  // namespace

VnTrayMenuItem::VnTrayMenuItem(CString label, uint32_t command, const char16_t* value_name)
    : label_(std::move(label)), command_(command), value_name_(value_name) {
    // A missing key or value leaves visible_ at its initial value.
    WgRegKey key;
    DWORD value = 0;
    if (key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath) &&
        key.GetValue(value_name_, &value)) {
        visible_ = static_cast<int>(value);
    }
    // Only a starting value: the list builds its first-run mask from it and later overwrites it
    // from the stored mask.
    offered_ = visible_;
}

void VnTrayMenuItem::SetVisible(int visible) {
    // An unchanged flag causes no registry write.
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    WgRegKey key;
    if (key.OpenKey(HKEY_CURRENT_USER, g_szSWRegPath)) {
        key.SetValue(value_name_, static_cast<DWORD>(visible));
    }
}

VnTrayMenuList::VnTrayMenuList(const VnTrayPolicies& policies)
    : policies_(policies),
      preferences_(String(IDS_TRAY_PREFERENCES), ID_TRAY_PREFERENCES, u"TRAXPreferences") {
    // The order is part of the stored format: moving or inserting an entry would shift the bits of
    // masks already saved. The preferences entry is kept outside items_ and so has no bit.
    items_.emplace_back(String(IDS_TRAY_EXIT), ID_TRAY_EXIT, u"TRAXExit");
    items_.emplace_back(OpenLabel(), ID_TRAY_OPEN, u"TRAXOpenTQZ");
    items_.emplace_back(String(IDS_TRAY_DISABLE_RADIO), ID_TRAY_RADIO, u"TRAXDisableRadio");
    items_.emplace_back(String(IDS_TRAY_MANUAL_LOGIN), ID_TRAY_MANUAL_LOGIN, u"TRAXManualLogin");
    items_.emplace_back(String(IDS_TRAY_REAUTHENTICATE), ID_TRAY_REAUTHENTICATE,
                        u"TRAXReauthenticate");
    // Command 0 here is a real entry, so a 0 from GetCommandId does not by itself mean a bad
    // index.
    items_.emplace_back(String(IDS_TRAY_SELECT_PROFILE), 0, u"TRAXSelectProfile");
    items_.emplace_back(String(IDS_TRAY_SHOW_STATUS), ID_TRAY_SHOW_STATUS, u"TRAXShowStatus");
    items_.emplace_back(String(IDS_TRAY_DISABLE_ON_LAN), ID_TRAY_DISABLE_ON_LAN,
                        u"TRAXDisableOnLAN");

    WgRegKey run;
    std::u16string command;
    // The mere presence of the value counts as on; the command it holds is not compared.
    autostart_ = run.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, kRunKey) &&
                         run.GetValue(VnAutostartValueName().str(), &command)
                     ? 1
                     : 0;
    // Must come before LoadOfferedFlags, which reads the mask written here.
    ApplyFirstRun();
    LoadOfferedFlags();
}

// On the first run the administrator's limit hides and withholds the radio entry, and the mask of
// offered entries is written.
void VnTrayMenuList::ApplyFirstRun() {
    WgRegKey key;
    DWORD first_run = 0;
    // A missing InitTqz, or a value other than 1, skips the whole step.
    if (!key.OpenKey(HKEY_CURRENT_USER, g_szSWRegPath) || !key.GetValue(u"InitTqz", &first_run) ||
        first_run != 1) {
        return;
    }
    if (policies_.limit_tray_functionalities) {
        items_[kDisableRadio].SetVisible(0);
        items_[kDisableRadio].SetOffered(0);
    }
    DWORD offered = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        offered |= items_[i].IsOffered() ? DWORD{1} << i : 0;
    }
    key.SetValue(kOfferedValue, offered);
}

void VnTrayMenuList::LoadOfferedFlags() {
    WgRegKey key;
    DWORD offered = kAllOffered;
    if (!key.OpenKeyForQueryOnly(HKEY_CURRENT_USER, g_szSWRegPath) ||
        !key.GetValue(kOfferedValue, &offered) || offered > kAllOffered) {
        // Set again because the failed or out-of-range read may have left another number in the
        // variable.
        offered = kAllOffered;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        // A mask of 251, binary 11111011, withholds only index 2, the radio entry.
        items_[i].SetOffered((offered >> i) & 1);
        // Applied after the mask, so for this vendor the radio entry stays withheld even if its
        // bit is set.
        if (policies_.vendor == kVendorWithoutRadioItem &&
            items_[i].GetCommandId() == ID_TRAY_RADIO) {
            items_[i].SetOffered(0);
        }
    }
}

// Here and in the three getters below, an index outside the list gives 0 or an empty label.
int VnTrayMenuList::IsVisible(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].IsVisible() : 0;
}

int VnTrayMenuList::IsOffered(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].IsOffered() : 0;
}

CString VnTrayMenuList::GetLabel(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].GetLabel()
                                            : CString();
}

uint32_t VnTrayMenuList::GetCommandId(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].GetCommandId() : 0;
}

// Entries are matched by their loaded text without regard to case, so the caller must pass the
// label in the same language. The first match is changed, and an unknown label does nothing.
void VnTrayMenuList::SetVisibleByLabel(const CString& label, int visible) {
    for (VnTrayMenuItem& item : items_) {
        if (item.GetLabel().CompareNoCase(label) == 0) {
            item.SetVisible(visible);
            return;
        }
    }
}

void VnTrayMenuList::SetAutostart(int autostart) {
    if (autostart == autostart_) {
        return;
    }
    autostart_ = autostart;
    WgRegKey run;
    if (!run.OpenKey(HKEY_LOCAL_MACHINE, kRunKey)) {
        return;
    }
    if (autostart) {
        // Without this test an unavailable path would be stored as an empty pair of quotes
        // followed by the switch.
        if (!ModulePath().IsEmpty()) {
            run.SetValue(VnAutostartValueName().str(), VnAutostartCommand().str());
        }
    } else {
        run.DeleteValue(VnAutostartValueName().str());
    }
}

// Reduces the program's path to its bare file name: C:\Tools\radio.exe gives radio. Only the last
// extension is dropped, and a name whose sole dot comes first is kept whole.
CString VnAutostartValueName() {
    std::u16string name = ModulePath().str();
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos) {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

CString VnAutostartCommand() {
    CString command;
    // The quotes keep a path with spaces together, as in "C:\Program Files\radio.exe" -nogui.
    command.Format(u"\"%s\" -nogui", static_cast<const WCHAR*>(ModulePath()));
    return command;
}
