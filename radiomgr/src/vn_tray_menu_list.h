// The tray menu model: which commands the notification-area menu shows (one per-user flag each,
// under the settings key), which of them the user may configure in the preferences (the bit mask
// "KOVUPreferences", bit i for entry i) and whether the utility starts with the system (its value
// under the Run key). User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "window/cstring.h"

// One entry: its visible flag is read at construction (1 when missing) and written through when
// it changes; the offered flag is only held.
class VnTrayMenuItem {
public:
    VnTrayMenuItem(CString label, uint32_t command, const char16_t* value_name);

    const CString& GetLabel() const { return label_; }
    uint32_t GetCommandId() const { return command_; }
    int IsVisible() const { return visible_; }
    void SetVisible(int visible);
    int IsOffered() const { return offered_; }
    void SetOffered(int offered) { offered_ = offered; }

private:
    CString label_;
    uint32_t command_;
    const char16_t* value_name_;
    int visible_ = 1;
    int offered_ = 1;
};

// What the model takes from the administrator's policies.
struct VnTrayPolicies {
    bool limit_tray_functionalities = false;  // policy 8
    uint32_t vendor = 0;
};

class VnTrayMenuList {
public:
    // Entry indexes (bit numbers of "KOVUPreferences").
    static constexpr int kExit = 0;
    static constexpr int kOpen = 1;
    static constexpr int kDisableRadio = 2;
    static constexpr int kManualLogin = 3;
    static constexpr int kReauthenticate = 4;
    static constexpr int kSelectProfile = 5;  // the profile submenu, no command
    static constexpr int kShowStatus = 6;
    static constexpr int kDisableOnLan = 7;

    explicit VnTrayMenuList(const VnTrayPolicies& policies);

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Out-of-range indexes answer 0 and an empty label.
    int IsVisible(int index) const;
    int IsOffered(int index) const;
    CString GetLabel(int index) const;
    uint32_t GetCommandId(int index) const;
    // The first entry whose label equals `label` without regard to case.
    void SetVisibleByLabel(const CString& label, int visible);
    int IsPreferencesVisible() const { return preferences_.IsVisible(); }
    uint32_t GetPreferencesCommandId() const { return preferences_.GetCommandId(); }
    // Whether Open is the menu's default item: while the Open entry is shown.
    int IsOpenDefault() const { return IsVisible(kOpen); }
    int IsDisableOnLanVisible() const { return IsVisible(kDisableOnLan); }
    int IsAutostart() const { return autostart_; }
    // Writes or deletes the Run value ("\"PATH\" -nogui") when the flag changes.
    void SetAutostart(int autostart);
    // Offered flags from "KOVUPreferences" (1023 when missing or 1024 or more); with vendor 3 the
    // radio entry is never offered.
    void LoadOfferedFlags();

private:
    void ApplyFirstRun();

    VnTrayPolicies policies_;
    std::vector<VnTrayMenuItem> items_;
    VnTrayMenuItem preferences_;
    int autostart_ = 0;
};

// The Run key's value name for this program (its executable name without extension) and the
// value it writes.
CString VnAutostartValueName();
CString VnAutostartCommand();
