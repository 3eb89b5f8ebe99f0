// Resource ids of the notification-area icon, its menu and the tray preferences.
#pragma once

#include "window/types.h"

// The icon's callback message to the main sheet, and the rule-changed message of the pages.
inline constexpr UINT VN_WM_TRAY_NOTIFY = WM_APP + 0x01;
// Private messages are offsets from WM_APP, which is 0x8000, so this one is 0x8082. A new message
// to the same windows must avoid the offsets already taken: 0x01, 0x82 and the rescan request's
// 0x3C.
inline constexpr UINT VN_WM_DISABLE_ON_LAN = WM_APP + 0x82;

inline constexpr unsigned IDR_TRAY = 149;  // the icon's id, its tip string and menu resource
inline constexpr unsigned IDD_TRAY_PREFERENCES = 135;
// These numbers also occur in other dialogs, for instance 1010 in the About dialog, which is
// harmless because a control is looked up within its own dialog.
inline constexpr int IDC_TRAY_STARTUP_GROUP = 1009;
inline constexpr int IDC_TRAY_AUTOSTART = 1006;
inline constexpr int IDC_TRAY_MENU_GROUP = 1010;
inline constexpr int IDC_TRAY_MENU_TEXT = 1011;
inline constexpr int IDC_TRAY_MENU_LIST = 1007;

// Commands of the tray menu.
inline constexpr unsigned ID_TRAY_RADIO = 32771;
// A menu command travels in the low 16 bits of WM_COMMAND's wParam, so command numbers must stay
// below 65536.
inline constexpr unsigned ID_TRAY_MANUAL_LOGIN = 32775;
inline constexpr unsigned ID_TRAY_EXIT = 32776;
inline constexpr unsigned ID_TRAY_REAUTHENTICATE = 32777;
inline constexpr unsigned ID_TRAY_OPEN = 32778;
inline constexpr unsigned ID_TRAY_PREFERENCES = 32781;
inline constexpr unsigned ID_TRAY_SHOW_STATUS = 32785;
inline constexpr unsigned ID_TRAY_DISABLE_ON_LAN = 33305;

// Strings.
inline constexpr unsigned IDS_TRAY_EXIT = 103;
inline constexpr unsigned IDS_TRAY_OPEN = 104;
inline constexpr unsigned IDS_TRAY_DISABLE_RADIO = 106;
inline constexpr unsigned IDS_TRAY_MANUAL_LOGIN = 107;
inline constexpr unsigned IDS_TRAY_REAUTHENTICATE = 108;
inline constexpr unsigned IDS_TRAY_SELECT_PROFILE = 109;
inline constexpr unsigned IDS_TRAY_SHOW_STATUS = 110;
inline constexpr unsigned IDS_TRAY_PREFERENCES = 111;
inline constexpr unsigned IDS_TRAY_DISABLE_ON_LAN = 2573;
// Dialog 135 is the tray preferences; the equal number does not clash because strings and dialogs
// are separate resource types.
inline constexpr unsigned IDS_TIP_FORMAT = 135;
inline constexpr unsigned IDS_TIP_PROFILE_FORMAT = 136;
inline constexpr unsigned IDS_TIP_ELLIPSIS = 137;
inline constexpr unsigned IDS_TIP_DISABLED = 138;
inline constexpr unsigned IDS_TIP_EMPTY_SSID = 148;  // "<empty>", the application family's
inline constexpr unsigned IDS_TIP_TEST_FORMAT = 2596;
inline constexpr unsigned IDS_TIP_NETWORK_TEST = 2520;
inline constexpr unsigned IDS_TRAY_PREFS_CAPTION = 2280;
inline constexpr unsigned IDS_TRAY_STARTUP_GROUP = 2281;
inline constexpr unsigned IDS_TRAY_AUTOSTART = 2282;
inline constexpr unsigned IDS_TRAY_MENU_GROUP = 2283;
inline constexpr unsigned IDS_TRAY_MENU_TEXT = 2284;
// Strings 1 and 2 have the same numbers as the standard button ids IDOK and IDCANCEL.
inline constexpr unsigned IDS_TRAY_PREFS_OK = 1;
inline constexpr unsigned IDS_TRAY_PREFS_CANCEL = 2;
inline constexpr unsigned IDS_TRAY_APP_TITLE = 8100;
inline constexpr unsigned IDS_TRAY_PREFS_TITLE = 8103;
// site_survey_ids.h gives this same name the value 146, so a source file can include just one of
// the two headers.
inline constexpr unsigned IDS_ZERO_CONFIG_CONTROLS = 2576;
