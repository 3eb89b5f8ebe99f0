// Resource ids of the zero-configuration prompt.
#pragma once

inline constexpr unsigned IDD_ZERO_CONFIG_PROMPT = 146;
inline constexpr int IDC_ZERO_CONFIG_QUESTION = 1195;
inline constexpr int IDC_ZERO_CONFIG_DONT_ASK = 1194;
inline constexpr int IDC_ZERO_CONFIG_YES = 6;
inline constexpr int IDC_ZERO_CONFIG_NO = 7;
inline constexpr unsigned IDS_ZERO_CONFIG_CAPTION = 2405;
inline constexpr unsigned IDS_ZERO_CONFIG_DONT_ASK = 2406;
inline constexpr unsigned IDS_ZERO_CONFIG_QUESTION = 2196;
// The string ids 6 and 7 repeat the numbers of the two answer buttons. Strings and dialog controls
// are looked up separately, so the equal values do not clash.
inline constexpr unsigned IDS_YES = 6;
inline constexpr unsigned IDS_NO = 7;
inline constexpr unsigned IDS_DEVICE_NAME = 8002;
