// Resource ids of the client software selection: the choice dialog 201 and the progress dialog
// 199.
#pragma once

#include "window/types.h"

inline constexpr UINT IDD_CLIENT_SELECT = 201;
inline constexpr int IDC_CLIENT_GROUP = 1230;
inline constexpr int IDC_CLIENT_ZERO_CONFIG = 1234;
inline constexpr int IDC_CLIENT_THIS_UTILITY = 1235;
inline constexpr int IDC_CLIENT_THIRD_PARTY = 1236;
inline constexpr int IDC_CLIENT_DONT_SHOW = 1252;

inline constexpr UINT IDD_CLIENT_SELECT_PROGRESS = 199;
inline constexpr int IDC_CLIENT_PROGRESS_TEXT = 1233;
inline constexpr int IDC_CLIENT_PROGRESS_BAR = 1232;

inline constexpr UINT IDS_CLIENT_SELECT_SUCCESS = 2578;
inline constexpr UINT IDS_CLIENT_SELECT_FAILURE = 2579;
