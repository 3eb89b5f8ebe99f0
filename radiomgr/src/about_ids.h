// Resource ids of the About and adapter-information dialogs.
#pragma once

#include "window/types.h"

// Numbers the two dialogs, their controls and their strings for vn_about_dlg.cpp and
// vn_adapter_info_dlg.cpp. Each of those files pairs label controls with string ids in a table and
// binds value controls to members in DoDataExchange. A changed number must also change in the
// dialog template or string table that carries it.
constexpr UINT IDD_ABOUT = 100;
constexpr int IDC_ABOUT_ICON = 1000;
constexpr int IDC_ABOUT_TITLE = 1001;
constexpr int IDC_ABOUT_UTILITY_VERSION = 1002;
constexpr int IDC_ABOUT_COPYRIGHT = 1003;
constexpr int IDC_ABOUT_API_VERSION = 1004;
constexpr int IDC_ABOUT_HELP = 1005;
constexpr int IDC_ABOUT_UTILITY_LABEL = 1006;
constexpr int IDC_ABOUT_API_LABEL = 1007;
constexpr int IDC_ABOUT_AUTH_INTERFACE_LABEL = 1008;
constexpr int IDC_ABOUT_AUTH_INTERFACE_VERSION = 1009;
constexpr int IDC_ABOUT_AUTH_DRIVER_LABEL = 1010;
constexpr int IDC_ABOUT_AUTH_DRIVER_VERSION = 1011;
constexpr int IDC_DRIVER_VERSION_LABEL = 1123;  // both dialogs
constexpr int IDC_DRIVER_VERSION = 1124;        // both dialogs

// Label and value order is not uniform: the card name has its label at 1117 and value at 1118, but
// the MAC value 1119 comes before its label 1120. Do not compute one id from the other.
constexpr UINT IDD_ADAPTER_INFO = 141;
constexpr int IDC_INFO_CARD_NAME_LABEL = 1117;
constexpr int IDC_INFO_CARD_NAME = 1118;
constexpr int IDC_INFO_MAC = 1119;
constexpr int IDC_INFO_MAC_LABEL = 1120;
constexpr int IDC_INFO_DRIVER_LABEL = 1121;
constexpr int IDC_INFO_DRIVER = 1122;
constexpr int IDC_INFO_DATE_LABEL = 1125;
constexpr int IDC_INFO_DATE = 1126;
constexpr int IDC_INFO_CLIENT_LABEL = 1127;
constexpr int IDC_INFO_CLIENT = 1128;
constexpr int IDC_INFO_SERIAL_LABEL = 1129;
constexpr int IDC_INFO_SERIAL = 1130;

constexpr UINT IDS_ABOUT_CAPTION = 2207;
constexpr UINT IDS_ABOUT_UTILITY = 2209;
constexpr UINT IDS_ABOUT_API = 2236;
constexpr UINT IDS_ABOUT_AUTH_INTERFACE = 2237;
constexpr UINT IDS_ABOUT_AUTH_DRIVER = 2238;
constexpr UINT IDS_ABOUT_DEVICE_DRIVER = 2239;
constexpr UINT IDS_INFO_CAPTION = 2335;
constexpr UINT IDS_INFO_CARD_NAME = 2336;
constexpr UINT IDS_INFO_MAC = 2337;
constexpr UINT IDS_INFO_DRIVER = 2338;
constexpr UINT IDS_INFO_DRIVER_VERSION = 2339;
constexpr UINT IDS_INFO_DRIVER_DATE = 2340;
constexpr UINT IDS_INFO_CLIENT = 2341;
constexpr UINT IDS_INFO_SERIAL = 2342;
