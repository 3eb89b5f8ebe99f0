// Resource ids of the display settings dialog (dialog 144).
#pragma once

#include "window/types.h"

// Numbers the dialog's two either-or choices, percent or dBm (1183, 1184) and relative or
// cumulative (1187, 1188), and the refresh interval's edit and spin controls.
inline constexpr UINT IDD_DISPLAY_SETTINGS = 144;
inline constexpr int IDC_UNITS_PERCENT = 1183;
inline constexpr int IDC_UNITS_DBM = 1184;
inline constexpr int IDC_REFRESH_SECONDS = 1185;
inline constexpr int IDC_REFRESH_SPIN = 1186;
inline constexpr int IDC_DATA_RELATIVE = 1187;
inline constexpr int IDC_DATA_CUMULATIVE = 1188;
inline constexpr int IDC_UNITS_GROUP = 1189;
inline constexpr int IDC_REFRESH_LABEL = 1190;
inline constexpr int IDC_DATA_GROUP = 1192;
