// VnTrayIcon: the utility's notification-area icon. It holds the icon shown and its tip, builds
// the tip from the adapter's state when the mouse moves over the icon, shows the tray menu on a
// right click and opens the main window on a double click; after the tray host restarts
// ("TaskbarCreated") it adds its icon again. User-interface thread only.
#pragma once

#include <cstdint>

#include "vn_tray_tip.h"
#include "window/afxwin.h"
#include "window/shell.h"

class VnTrayMenuList;

// Where the tip's facts come from (the main sheet).
class VnTrayTipSource {
public:
    // False when the tip is to say the interface is disabled (no monitor, no receive rate, or the
    // radio is not on).
    virtual bool ReadTipFacts(VnTrayTipFacts* facts) = 0;

protected:
    ~VnTrayTipSource() = default;
};

class VnTrayIcon : public CCmdTarget {
public:
    // `id` names the icon, its first tip string and the menu resource.
    explicit VnTrayIcon(UINT id);
    ~VnTrayIcon() override;

    void SetNotifyWindow(CWnd* window, UINT message);
    void SetMenuList(const VnTrayMenuList* list) { menu_list_ = list; }
    void SetTipSource(VnTrayTipSource* source) { tip_source_ = source; }

    // Shows the icon (and its tip) of that resource id from the language library; 0 removes it.
    BOOL SetIcon(UINT resource_id);
    // Adds, changes or removes (null) the icon; a given tip replaces the held one.
    BOOL SetIconHandle(HICON icon, const WCHAR* tip);
    BOOL UpdateTooltip(const CString& text);

    // The owner's callback message: lParam is the mouse message.
    virtual LRESULT OnTrayNotification(WPARAM wparam, LPARAM lparam);
    // The tray host started again: the held icon is added anew.
    virtual LRESULT OnTaskbarCreated(WPARAM wparam, LPARAM lparam);

    HICON GetIconHandle() const { return icon_; }
    // The popup menu being shown, while it is; null otherwise.
    HMENU GetShownMenu() const { return shown_menu_; }
    const WCHAR* GetTip() const { return record_.szTip; }
    uint32_t GetShellVersion() const { return shell_version_; }

private:
    void SetTip(const WCHAR* text);
    LRESULT ShowMenu(bool double_click);

    NOTIFYICONDATAW record_{};
    UINT id_;
    HICON icon_ = nullptr;
    HMENU shown_menu_ = nullptr;
    HWND owner_ = nullptr;
    UINT callback_ = 0;
    const VnTrayMenuList* menu_list_ = nullptr;
    VnTrayTipSource* tip_source_ = nullptr;
    uint32_t shell_version_ = 0;
};
