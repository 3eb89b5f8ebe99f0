// Resource ids of the Profile Management page and its profile commands.
#pragma once

namespace profile_page {

// Numbers the page's controls, its messages and the pictures of its profile list. Several messages
// are shared by number with the available-networks dialog, for example 143, 144, 146 and 2580, so
// a change to their text shows in both.
inline constexpr int kDialog = 138;

// Controls.
inline constexpr int kList = 1091;
inline constexpr int kNew = 1092;
inline constexpr int kModify = 1093;
inline constexpr int kRemove = 1094;
inline constexpr int kActivate = 1095;
inline constexpr int kImport = 1096;
inline constexpr int kExport = 1097;
inline constexpr int kScan = 1098;
inline constexpr int kOrder = 1099;
inline constexpr int kDetails = 1012;
inline constexpr int kNetworkTypeLabel = 1100;
inline constexpr int kNetworkType = 1101;
inline constexpr int kSecurityLabel = 1102;
inline constexpr int kSecurity = 1103;
// The three SSID rows advance by two: for row i from 0 to 2 the label is 1104 + 2i and the value
// 1105 + 2i, so row 2 is 1108 and 1109.
inline constexpr int kSsid1Label = 1104;
inline constexpr int kSsid1 = 1105;
inline constexpr int kSsid2Label = 1106;
inline constexpr int kSsid2 = 1107;
inline constexpr int kSsid3Label = 1108;
inline constexpr int kSsid3 = 1109;
inline constexpr int kAutoSelect = 1110;
inline constexpr int kDisableOnLan = 1231;

// Strings.
inline constexpr int kInfrastructureText = 54;
inline constexpr int kAdHocText = 55;
inline constexpr int kSecurityNotValid = 143;
inline constexpr int kModeNotValid = 144;
inline constexpr int kSingleSsidLabel = 145;
inline constexpr int kWindowsControls = 146;
inline constexpr int kEditorCaption = 147;
inline constexpr int kEmpty = 148;
inline constexpr int kPassphrase = 149;
inline constexpr int kPreSharedKey = 150;
inline constexpr int kImportError = 151;
inline constexpr int kProfileExists = 152;
inline constexpr int kImportTitle = 153;
inline constexpr int kSelectFirst = 156;
inline constexpr int kExportTitle = 157;
inline constexpr int kLimitReached = 158;
inline constexpr int kActiveCannotGo = 2201;
inline constexpr int kInvalidData = 2205;
inline constexpr int kStoreFailed = 2206;
inline constexpr int kModifyText = 2299;
inline constexpr int kViewText = 2306;
inline constexpr int kLimitCrossed = 2517;
inline constexpr int kZeroConfigOnLan = 2576;
inline constexpr int kThirdPartyControls = 2580;
inline constexpr int kSheetCaption = 8102;

// Pictures: the image list's base bitmap and the icons appended to it, in their order.
inline constexpr int kImageBase = 166;
// The order fixes the image indexes. If the base bitmap yields n images, the infrastructure icon
// 156 at position 3 becomes image n + 3 and the active ad hoc icon 154 becomes n + 6. Inserting or
// reordering entries shifts the indexes after that point.
inline constexpr int kIcons[] = {160, 162, 1174, 156, 158, 152, 154};
inline constexpr int kIconInfrastructure = 156;
// Each active icon is its plain icon's number plus 2: 156 gives 158, and 152 gives 154.
inline constexpr int kIconInfrastructureActive = 158;
inline constexpr int kIconAdHoc = 152;
inline constexpr int kIconAdHocActive = 154;

}  // namespace profile_page
