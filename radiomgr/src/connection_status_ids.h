// Resource ids of the connection status dialog (dialog 140).
#pragma once

#include "window/types.h"

// Numbers the dialog, its value controls and three state texts; several control numbers, such as
// 1015 and 1021, recur in the Advanced Status dialog.
inline constexpr UINT IDD_CONNECTION_STATUS = 140;
inline constexpr int IDC_STATUS_ACTIVE_PROFILE = 1111;
inline constexpr int IDC_STATUS_AUTO_SELECTION = 1112;
inline constexpr int IDC_STATUS_CONNECTION = 1113;
inline constexpr int IDC_STATUS_LINK_QUALITY = 1114;
inline constexpr int IDC_STATUS_SSID = 1015;
inline constexpr int IDC_STATUS_AP_NAME = 1021;
inline constexpr int IDC_STATUS_AP_ADDRESS = 1023;
inline constexpr int IDC_STATUS_RX_RATE = 1037;
inline constexpr int IDC_STATUS_TX_RATE = 1049;
inline constexpr int IDC_STATUS_ADAPTER_ADDRESS = 1116;
inline constexpr int IDC_STATUS_PICTURE = 1193;

// String 31 is also loaded as the zero-configuration client name, so rewording it changes both
// places.
inline constexpr UINT IDS_NOT_AVAILABLE = 31;
inline constexpr UINT IDS_ENABLED = 133;
inline constexpr UINT IDS_DISABLED = 134;
