// Resource ids of the network-managed test: the test dialog 200, the waiting dialog 202 and their
// texts.
#pragma once

#include "window/types.h"

// Numbers the controls of the test and waiting dialogs, their icons and the texts of the test. The
// strings lie mostly between 2518 and 2638, in no order that follows their use, so each is
// addressed by its own name. The last four belong to the adapter status event table, whose rows
// are numbered in app_ids.h.
inline constexpr UINT IDD_NETWORK_TEST = 200;
inline constexpr int IDC_TEST_RESULTS = 1217;
inline constexpr int IDC_TEST_START_STOP = 1219;
inline constexpr int IDC_TEST_SAVE_REPORT = 1220;
inline constexpr int IDC_TEST_RESULTS_GROUP = 1223;
inline constexpr int IDC_TEST_CLOSE = 1229;
inline constexpr int IDC_TEST_PROFILES = 1253;
inline constexpr int IDC_TEST_PROFILE_LABEL = 1254;

inline constexpr UINT IDD_NETWORK_TEST_WAIT = 202;
inline constexpr int IDC_TEST_WAIT_TEXT = 1255;
inline constexpr int IDC_TEST_WAIT_ICON = 1256;
inline constexpr UINT IDI_TEST_WAIT = 203;
// The same icon number as IDI_APPLICATION_ICON in app_ids.h, so replacing that resource changes
// both uses.
inline constexpr UINT IDI_APPLICATION_SMALL = 8050;

// Texts of the log, the notes and the questions.
inline constexpr UINT IDS_TEST_CAPTION = 8300;
// The tray tip uses this same string number as IDS_TIP_NETWORK_TEST.
inline constexpr UINT IDS_TEST_TITLE = 2520;  // "Network Managed Test"
inline constexpr UINT IDS_START_TEST = 2518;
inline constexpr UINT IDS_STOP_TEST = 2519;
inline constexpr UINT IDS_REQUEST_REASON = 2528;
inline constexpr UINT IDS_CLIENT_CAPABLE = 2529;
// Yes is 2601, not a neighbour of No, so an answer's text cannot be found by adding a flag to this
// id.
inline constexpr UINT IDS_NO = 2530;
inline constexpr UINT IDS_CLIENT_DETAILS = 2531;
inline constexpr UINT IDS_SAVE_REPORT_TITLE = 2532;
inline constexpr UINT IDS_ADAPTER_AVAILABLE = 2533;
inline constexpr UINT IDS_ADAPTER_ENABLED = 2534;
inline constexpr UINT IDS_ADAPTER_DISABLED = 2535;
inline constexpr UINT IDS_STARTING_MODE = 2536;
inline constexpr UINT IDS_STOPPING_MODE = 2537;
inline constexpr UINT IDS_CONNECTING_TO = 2538;
inline constexpr UINT IDS_CONNECTED = 2539;
inline constexpr UINT IDS_DISCONNECTING_FROM = 2540;
inline constexpr UINT IDS_NOT_CONNECTED = 2541;
inline constexpr UINT IDS_CONFIRM_DISCONNECT = 2542;
inline constexpr UINT IDS_ADAPTER_STATUS_NA = 2543;
inline constexpr UINT IDS_SEPARATOR = 2544;
inline constexpr UINT IDS_NOTE_START = 2545;
inline constexpr UINT IDS_NOTE_NOT_SUPPORTED = 2546;
inline constexpr UINT IDS_NOTE_OTHER_CLIENT = 2547;
inline constexpr UINT IDS_EVENT_MESSAGE_DISPLAY = 2548;
inline constexpr UINT IDS_MESSAGE = 2550;
inline constexpr UINT IDS_EVENT_ABORT = 2562;
inline constexpr UINT IDS_ABORT_TIMEOUT = 2563;
inline constexpr UINT IDS_ABORT_CANCELLED = 2564;
inline constexpr UINT IDS_ABORT_REASON = 2565;
inline constexpr UINT IDS_EVENT_REDIRECT = 2581;
inline constexpr UINT IDS_REDIRECTING = 2582;
// Base of a run of four texts of which just the first is named. An offset of 0 to 3 selects 2583
// to 2586; an offset of 4 would reach 2587, the test details text, so the offset must be limited
// before loading.
inline constexpr UINT IDS_TEST_TYPE_DHCP = 2583;  // to 2586
inline constexpr UINT IDS_TEST_DETAILS = 2587;
inline constexpr UINT IDS_NONE = 2588;
inline constexpr UINT IDS_EVENT_IP_TEST = 2589;
inline constexpr UINT IDS_EVENT_ASSOCIATION_TEST = 2590;
inline constexpr UINT IDS_SSID = 2591;
inline constexpr UINT IDS_EVENT_8021X_TEST = 2592;
inline constexpr UINT IDS_EVENT_REASSOCIATE = 2593;
inline constexpr UINT IDS_AP_FULL = 2597;
inline constexpr UINT IDS_ADMIN_DISABLED = 2598;
inline constexpr UINT IDS_YES = 2601;
inline constexpr UINT IDS_PROFILES_AVAILABLE = 2602;
inline constexpr UINT IDS_CONFIRM_START = 2603;
inline constexpr UINT IDS_TEST_COMPLETE = 2616;
inline constexpr UINT IDS_RESERVED = 2629;
inline constexpr UINT IDS_UNKNOWN = 2635;
inline constexpr UINT IDS_DRIVER_CAPABLE = 2637;
inline constexpr UINT IDS_NA = 2638;
inline constexpr UINT IDS_USER_REQUEST = 4194;

// Texts of the adapter status events the test recognises (the program's own table).
inline constexpr UINT IDS_STATUS_ADAPTER_REMOVED = 33309;   // with the adapter's name for %s
// The adapter status row starts at 33308, so this text is at offset 2 and the removed text at
// offset 1.
inline constexpr UINT IDS_STATUS_ADAPTER_DISABLED = 33310;  // likewise
// Also the start of the associate status row, 33317. Connected is offset 1 in it, and the next row
// begins at 33319, so the row has no room for a third text.
inline constexpr UINT IDS_STATUS_DISCONNECTED = 33317;
inline constexpr UINT IDS_STATUS_CONNECTED = 33318;
