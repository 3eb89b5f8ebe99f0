// Resource ids of the Current Status page and the Advanced Status dialog.
#pragma once

namespace status_page {

// Numbers two dialogs in one namespace: the page, and the advanced dialog whose controls carry the
// kAdv prefix. Control numbers need to be unique just within one dialog, so the two sets overlap
// on purpose-neutral values such as 1047, 1038 and 1039. The strings serve as labels, formats and
// state texts, and the row arrays group controls that belong together.
inline constexpr int kDialog = 142;
inline constexpr int kAdvancedDialog = 136;

// Page controls.
inline constexpr int kProfileName = 1132;
inline constexpr int kLinkStatus = 1143;
inline constexpr int kWirelessMode = 1139;
inline constexpr int kNetworkType = 1137;
inline constexpr int kServerAuth = 1047;
inline constexpr int kSignalBar = 1161;
inline constexpr int kSignalText = 1141;
inline constexpr int kRadioLabel = 1145;
inline constexpr int kRadioStatus = 1146;
inline constexpr int kIpAddress = 1116;
inline constexpr int kChannelLabel = 1038;
inline constexpr int kChannel = 1039;
inline constexpr int kExtChannelLabel = 1243;
inline constexpr int kExtChannel = 1244;
inline constexpr int kEncryption = 1135;
// Number 1144 is also the advanced button on the Diagnostics page; a handler tells them apart by
// the dialog that receives the command.
inline constexpr int kAdvanced = 1144;
inline constexpr int kLogo = 1175;
inline constexpr int kAdapterPicture = 1176;

// Advanced Status controls.
inline constexpr int kAdvSsid = 1015;
// Equal to kServerAuth, the page's own control, so a lookup must go through the right dialog
// window.
inline constexpr int kAdvServerAuth = 1047;
inline constexpr int kAdvEncryption = 1017;
inline constexpr int kAdvAuthType = 1019;
inline constexpr int kAdvMic = 1035;
inline constexpr int kAdvQosLabel = 1196;
inline constexpr int kAdvQos = 1197;
inline constexpr int kAdvApName = 1021;
inline constexpr int kAdvApIp = 1023;
inline constexpr int kAdvApMac = 1025;
inline constexpr int kAdvPowerSave = 1027;
inline constexpr int kAdvPowerLevel = 1029;
inline constexpr int kAdvLevels5Label = 1030;
inline constexpr int kAdvLevels5 = 1031;
inline constexpr int kAdvLevels24Label = 1044;
inline constexpr int kAdvLevels24 = 1045;
inline constexpr int kAdvStrength = 1009;
inline constexpr int kAdvQualityLabel = 1010;
inline constexpr int kAdvQuality = 1011;
inline constexpr int kAdvUpTime = 1013;
inline constexpr int kAdvPreamble = 1033;
inline constexpr int kAdvRxRate = 1037;
inline constexpr int kAdvTxRate = 1049;
inline constexpr int kAdvChannelLabel = 1038;
inline constexpr int kAdvChannel = 1039;
inline constexpr int kAdvFrequencyLabel = 1040;
inline constexpr int kAdvFrequency = 1041;
inline constexpr int kAdvChannelSet = 1043;
inline constexpr int kAdvExtChannel = 1246;
inline constexpr int kAdvExtFrequency = 1248;
inline constexpr int kAdvWidth = 1242;
inline constexpr int kAdvMimo = 1237;
inline constexpr int kAdvCckm = 1204;
inline constexpr int kAdvMfp = 1206;
// Three label and value pairs: extension channel 1245 and 1246, extension frequency 1247 and 1248,
// width 1241 and 1242. The numbers are written out again here, so renumbering kAdvExtChannel,
// kAdvExtFrequency or kAdvWidth means editing this array too.
inline constexpr int kAdvExtensionRows[] = {1245, 1246, 1247, 1248, 1241, 1242};
// The label 1238 has the higher number here; the value is kAdvMimo, 1237.
inline constexpr int kAdvMimoRows[] = {1238, 1237};
inline constexpr int kAdvQosRows[] = {1196, 1197};

// Strings.
inline constexpr int kNoSignal = 26;
inline constexpr int kNotApplicable = 31;
inline constexpr int kNotAvailable = 51;
inline constexpr int kNotAssociated = 52;
inline constexpr int kNone = 62;
// Three separate texts cover a radio switched off by hardware, by software or by both.
inline constexpr int kHardwareDisabled = 116;
inline constexpr int kSoftwareDisabled = 117;
inline constexpr int kBothDisabled = 118;
inline constexpr int kRadioOn = 119;
inline constexpr int kNoPowerSave = 120;
inline constexpr int kNoiseLabel = 121;
inline constexpr int kQualityLabel = 122;
inline constexpr int kDbmFormat = 123;
inline constexpr int kPercentFormat = 124;
inline constexpr int kShortAndLong = 127;
inline constexpr int kLongOnly = 128;
inline constexpr int kWmm = 129;
inline constexpr int kOpen = 131;
inline constexpr int kShared = 132;
inline constexpr int kCurrentChannel = 2359;
inline constexpr int kChannel11n = 2362;
inline constexpr int kAdvChannelText = 2230;
inline constexpr int kFrequencyText = 2231;
inline constexpr int kControlFrequency = 2364;
inline constexpr int kWidth20 = 2367;
inline constexpr int kWidth2040 = 2368;
inline constexpr int kOn = 2373;
inline constexpr int kOff = 2374;

inline constexpr int kLogoBitmap = 8001;

}  // namespace status_page
