// Resource ids of the scan list columns: dialog 182, its controls and the column names.
#pragma once

#include "window/types.h"

// Numbers the two column lists, the buttons that move entries between and within them, and the
// texts for both the dialog and the columns.
inline constexpr UINT IDD_SCAN_COLUMNS = 182;
inline constexpr int IDC_SELECTED_COLUMNS = 1210;
inline constexpr int IDC_AVAILABLE_COLUMNS = 1211;
inline constexpr int IDC_AVAILABLE_GROUP = 1212;
inline constexpr int IDC_SELECTED_GROUP = 1213;
inline constexpr int IDC_COLUMN_ADD = 1205;
inline constexpr int IDC_COLUMN_REMOVE = 1207;
inline constexpr int IDC_COLUMN_DOWN = 1208;
inline constexpr int IDC_COLUMN_UP = 1209;

inline constexpr UINT IDS_SCAN_COLUMNS_CAPTION = 130;
inline constexpr UINT IDS_AVAILABLE_COLUMNS = 159;
inline constexpr UINT IDS_SELECTED_COLUMNS = 160;
// Texts run up, down, add, remove from 2630, while the buttons run add, remove, down, up from 1205
// with 1206 left out. Pair them by name, not by offset.
inline constexpr UINT IDS_COLUMN_ADD = 2632;
inline constexpr UINT IDS_COLUMN_UP = 2630;
inline constexpr UINT IDS_COLUMN_DOWN = 2631;
inline constexpr UINT IDS_COLUMN_REMOVE = 2633;

// Column names, by column type.
inline constexpr UINT IDS_COLUMN_PRIVACY = 161;
// Column names are scattered numbers, so a column type needs an explicit mapping to its text.
inline constexpr UINT IDS_COLUMN_SUPER = 2185;
inline constexpr UINT IDS_COLUMN_XR = 2186;
inline constexpr UINT IDS_COLUMN_SIGNAL = 2187;
inline constexpr UINT IDS_COLUMN_CHANNEL = 2188;
inline constexpr UINT IDS_COLUMN_MODE = 2189;
inline constexpr UINT IDS_COLUMN_BSSID = 2516;
inline constexpr UINT IDS_COLUMN_11N = 180;
