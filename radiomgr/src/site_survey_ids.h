// Resource ids of the available-networks dialog (dialog 143): controls, strings and images.
#pragma once

#include "window/types.h"

inline constexpr UINT IDD_SITE_SURVEY = 143;
inline constexpr int IDC_NETWORK_LIST = 1198;
inline constexpr int IDC_NETWORK_CONNECT = 1200;
inline constexpr int IDC_NETWORK_REFRESH = 1203;

inline constexpr UINT IDS_SITE_SURVEY_CAPTION = 2370;
inline constexpr UINT IDS_NETWORK_CONNECT = 2371;
inline constexpr UINT IDS_NETWORK_REFRESH = 2372;
inline constexpr UINT IDS_COLUMN_NETWORK_NAME = 2184;
inline constexpr UINT IDS_SIGNAL_DB = 2191;       // "%1 dB"
inline constexpr UINT IDS_SIGNAL_PERCENT = 2193;  // "%1!d! %%"
inline constexpr UINT IDS_SECURITY_UNFIT = 143;
inline constexpr UINT IDS_MODE_UNFIT = 144;
inline constexpr UINT IDS_ZERO_CONFIG_CONTROLS = 146;
inline constexpr UINT IDS_THIRD_PARTY_CONTROLS = 2580;
inline constexpr UINT IDS_MESSAGE_TITLE = 8102;

// The image list: bitmap 166 cut into 16-pixel images, then these icons.
inline constexpr UINT IDB_NETWORK_IMAGES = 166;
inline constexpr UINT IDI_FLAG_EMPTY = 160;
inline constexpr UINT IDI_PRIVACY_HEADER = 162;
inline constexpr UINT IDI_SIGNAL_1 = 8055;  // to 8058, the strongest
inline constexpr UINT IDI_PRIVACY = 1174;
inline constexpr UINT IDI_ACCESS_POINT = 155;
inline constexpr UINT IDI_ACCESS_POINT_CONNECTED = 157;
inline constexpr UINT IDI_AD_HOC = 151;
inline constexpr UINT IDI_AD_HOC_CONNECTED = 153;
inline constexpr UINT IDI_XR = 165;
inline constexpr UINT IDI_11N = 179;
inline constexpr UINT IDI_SUPER = 161;

// The owner's rescan request (the main sheet asks the driver to refresh its scan list).
inline constexpr UINT WM_VN_REFRESH_BSSID_LIST = WM_APP + 0x3C;
