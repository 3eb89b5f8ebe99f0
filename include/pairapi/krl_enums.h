// The enumerations of the type library PAIRAPILib, in type-library order, with their values.
#pragma once

#include "win32/types.h"

// Results of the setup API (HRESULT values).
enum KrlErrCode : HRESULT {
    KrlError_Success = 0x0,
    // This value and the next have the top bit clear, so SUCCEEDED accepts them although they are
    // not KrlError_Success. Code that must notice them has to compare the value; a test for
    // failure alone passes over them.
    KrlError_AlreadyInitialized = 0x40200,
    KrlError_AdapterUnsupported = 0x40201,
    // The top bit marks a failure. 0x80040800 is larger than 0x7FFFFFFF, the highest signed 32-bit
    // number, and an enumerator with a signed base type cannot take it unconverted. The cast gives
    // the negative HRESULT with the same bits.
    KrlError_Failure = static_cast<HRESULT>(0x80040800u),
    KrlError_NotInitialized = static_cast<HRESULT>(0x80040801u),
    KrlError_InitializedIncorrectly = static_cast<HRESULT>(0x80040802u),
    KrlError_BufferTooSmall = static_cast<HRESULT>(0x80040803u),
    KrlError_NoMoreObjects = static_cast<HRESULT>(0x80040804u),
    KrlError_OutOfBounds = static_cast<HRESULT>(0x80040805u),
    KrlError_NotFound = static_cast<HRESULT>(0x80040806u),
    KrlError_DeviceInitialize = static_cast<HRESULT>(0x80040807u),
    KrlError_NotConnected = static_cast<HRESULT>(0x80040808u),
    KrlError_ImdInitializeFailed = static_cast<HRESULT>(0x80040809u),
};

// Modules whose trace level can be set.
enum KrlModule {
    KrlModule_Main = 0,
    KrlModule_Supplicant = 1,
    KrlModule_IMD = 2,
    KrlModule_Drvlink = 3,
};

// Trace levels.
enum KrlTraceLevel {
    KrlTraceLevel_Off = 0,
    KrlTraceLevel_ErrorOnly = 1,
    KrlTraceLevel_Warnings = 2,
    KrlTraceLevel_Normal = 3,
    KrlTraceLevel_Debug = 4,
    KrlTraceLevel_Verbose = 5,
};

// Events of the API root.
enum KrlApiEvent {
    // One higher than drvlink's ImdPnpEvent, where removed is 0 and added is 1. The two must be
    // translated, not cast: drvlink's 1, an added adapter, would read here as a removed one.
    KrlApiEvt_AdapterRemoved = 1,
    KrlApiEvt_AdapterAdded = 2,
};

// Events of an adapter.
enum KrlAdapterEvent {
    // Only the first two values agree with drvlink's GavexAdapterEvent. There 2 is a
    // media-specific indication and unbound is 5, while here unbound is 2, so an event number
    // cannot be passed through unchanged.
    KrlAdptEvt_MediaConnect = 0,
    KrlAdptEvt_MediaDisconnect = 1,
    KrlAdptEvt_AdapterUnbound = 2,
    KrlAdptEvt_ConnectionResetComplete = 3,
};

// Kinds of adapter.
enum KrlDeviceType {
    // Has no counterpart in drvlink's ImdDeviceType; the values 1 and 2 are the same in both.
    KrlDeviceType_Unknown = 0,
    KrlDeviceType_WiFi = 1,
    KrlDeviceType_NonWiFi = 2,
};

// What an engine run does.
enum KrlEngineMode {
    KrlEngMode_None = 0,
    KrlEngMode_JoinNetworkPushbutton = 1,
    KrlEngMode_JoinNetworkPin = 2,
    KrlEngMode_JoinNetworkApPin = 3,
    KrlEngMode_DiscoverAp = 4,
    KrlEngMode_ConfigureAp = 5,
    KrlEngMode_RunExternalRegistrar = 6,
};

// Events of an engine.
enum KrlEngineEvents {
    // The numbers are identifiers, not a scale of progress: Initializing is 19 while Starting is
    // 2, and failures are scattered from 1 to 21. Handlers should match single values, not compare
    // ranges.
    KrlEngEvt_None = 0,
    KrlEngEvt_FailedInitialize = 1,
    KrlEngEvt_Starting = 2,
    KrlEngEvt_ScanningForAps = 3,
    KrlEngEvt_NoCandidateApsFound = 4,
    KrlEngEvt_SelectedAp = 5,
    KrlEngEvt_Associating = 6,
    KrlEngEvt_AssociationFailed = 7,
    KrlEngEvt_StartProtocol = 8,
    KrlEngEvt_ProtocolSuccess = 9,
    KrlEngEvt_ProtocolFailed = 10,
    KrlEngEvt_MultipleApsInPbMode = 11,
    KrlEngEvt_ReceivedCredentials = 12,
    KrlEngEvt_PushButtonTimeout = 13,
    KrlEngEvt_SupplicantReceivedMsg = 14,
    KrlEngEvt_SupplicantSentMsg = 15,
    KrlEngEvt_ProtocolAttemptFailed = 16,
    KrlEngEvt_ProtocolFailedResetPin = 17,
    KrlEngEvt_ApInSetupLockedState = 18,
    KrlEngEvt_Initializing = 19,
    KrlEngEvt_FailedDeviceInitialize = 20,
    KrlEngEvt_ProtocolTimeout = 21,
};

// Kinds of supplicant.
enum KrlSupplicantType {
    KrlSuppType_None = 0,
    KrlSuppType_Enrollee = 1,
    KrlSuppType_Registrar_ExternalRegistrar = 2,
    KrlSuppType_Registrar_GetApCredentials = 3,
    KrlSuppType_Registrar_GetApCredentialsAutoConfigure = 4,
    KrlSuppType_Registrar_SetApCredentials = 5,
};

// Events of a supplicant.
enum KrlSupplicantEvent {
    // Numbered apart from the engine's events: ReceivedCredentials is 1 here and 12 there,
    // ProtocolSuccess 2 here and 9 there. Both enumerations convert silently to int, so the
    // compiler does not catch a mix-up where an int is expected.
    KrlSuppEvt_None = 0,
    KrlSuppEvt_ReceivedCredentials = 1,
    KrlSuppEvt_ProtocolSuccess = 2,
    KrlSuppEvt_ProtocolFailure = 3,
    KrlSuppEvt_ProtocolFailurePIN = 4,
    KrlSuppEvt_ProtocolFailureTimeout = 5,
    KrlSuppEvt_ReceivedMessage = 6,
    KrlSuppEvt_SentMessage = 7,
    KrlSuppEvt_ProtocolWillSucceed = 8,
};

// Association state attribute values.
enum KrlAssociationState {
    KrlAssocState_NotAssociated = 0,
    KrlAssocState_ConnectionSuccess = 1,
    KrlAssocState_ConfigurationFailure = 2,
    KrlAssocState_AssociationFailure = 3,
    KrlAssocState_IPFailure = 4,
};

// Authentication type bits.
enum KrlAuthenticationType {
    // Each value is one bit, so a set of types is their sum: WPAPSK and WPA2PSK together are 2 +
    // 32 = 34. Test with a mask, since 34 equals none of the enumerators.
    KrlAuthType_Open = 1,
    KrlAuthType_WPAPSK = 2,
    KrlAuthType_Shared = 4,
    KrlAuthType_WPA = 8,
    KrlAuthType_WPA2 = 16,
    KrlAuthType_WPA2PSK = 32,
};

// Configuration method bits.
enum KrlConfigMethod {
    KrlConfigMethod_USBA = 1,
    KrlConfigMethod_Ethernet = 2,
    KrlConfigMethod_Label = 4,
    KrlConfigMethod_Display = 8,
    KrlConfigMethod_ExternalNFCToken = 16,
    KrlConfigMethod_IntegratedNFCToken = 32,
    KrlConfigMethod_NFCInterface = 64,
    KrlConfigMethod_PushButton = 128,
    // Needs a ninth bit, so a set of methods does not fit in one byte. Label, Display and Keypad
    // together are 4 + 8 + 256 = 268.
    KrlConfigMethod_Keypad = 256,
};

// Configuration error attribute values.
enum KrlConfigurationError {
    // These are not the engine's event numbers: 18 is a failed device password here but an access
    // point in the setup-locked state among KrlEngineEvents, whereas setup locked is 15 here.
    KrlConfigError_NoError = 0,
    KrlConfigError_OOBInterfaceReadError = 1,
    KrlConfigError_DecryptionCRCFailure = 2,
    KrlConfigError_24ChannelNotSupported = 3,
    KrlConfigError_50ChannelNotSupported = 4,
    KrlConfigError_SignalTooWeak = 5,
    KrlConfigError_NetworkAuthenticationFailure = 6,
    KrlConfigError_NetworkAssociationFailure = 7,
    KrlConfigError_NoDHCPResponse = 8,
    KrlConfigError_FailedDHCPConfig = 9,
    KrlConfigError_IPAddressConflict = 10,
    KrlConfigError_CouldntConnectToRegistrar = 11,
    KrlConfigError_MultiplePBCSessionsDetected = 12,
    KrlConfigError_RogueActivitySuspected = 13,
    KrlConfigError_DeviceBusy = 14,
    KrlConfigError_SetupLocked = 15,
    KrlConfigError_MessageTimeout = 16,
    KrlConfigError_RegistrationSessionTimeout = 17,
    KrlConfigError_DevicePasswordAuthFailure = 18,
};

// Connection type attribute values.
enum KrlConnectionType {
    KrlConnectionType_ESS = 1,
    KrlConnectionType_IBSS = 2,
};

// Device password identifiers.
enum KrlDevicePasswordID {
    // Zero is a real identifier, the default password, so it cannot stand for "not set".
    KrlDevicePasswordID_Default = 0,
    KrlDevicePasswordID_UserSpecified = 1,
    KrlDevicePasswordID_MachineSpecified = 2,
    KrlDevicePasswordID_Rekey = 3,
    // The push button has other numbers elsewhere: 128 as a configuration method and 1 as an
    // engine mode.
    KrlDevicePasswordID_PushButton = 4,
    KrlDevicePasswordID_RegistrarSpecified = 5,
};

// Encryption type bits.
enum KrlEncryptionType {
    // No encryption has a bit of its own, so a mask can offer it beside others. A mask of 0 names
    // no type at all, which is different from this value.
    KrlEncryptType_None = 1,
    KrlEncryptType_WEP = 2,
    KrlEncryptType_TKIP = 4,
    KrlEncryptType_AES = 8,
};

// Registration-protocol message types.
enum KrlMessageType {
    // The value is not the number in the message's name. M1 and M2 lie 3 above it (M2 is 5); M2D
    // then takes 6, so M3 to M8 lie 4 above it (M3 is 7, M8 is 12).
    KrlMsgType_None = 0,
    KrlMsgType_Beacon = 1,
    KrlMsgType_ProbeRequest = 2,
    KrlMsgType_ProbeResponse = 3,
    KrlMsgType_M1 = 4,
    KrlMsgType_M2 = 5,
    KrlMsgType_M2D = 6,
    KrlMsgType_M3 = 7,
    KrlMsgType_M4 = 8,
    KrlMsgType_M5 = 9,
    KrlMsgType_M6 = 10,
    KrlMsgType_M7 = 11,
    KrlMsgType_M8 = 12,
    KrlMsgType_WSC_ACK = 13,
    KrlMsgType_WSC_NACK = 14,
    KrlMsgType_WSC_DONE = 15,
};

// Request type attribute values.
enum KrlRequestType {
    // Zero is a valid request here, unlike the None entries of other enumerations.
    KrlRequestType_EnrolleeInfoOnly = 0,
    KrlRequestType_EnrolleeOpen802_1x = 1,
    KrlRequestType_Registrar = 2,
    KrlRequestType_WLANManagerRegistrar = 3,
};

// Response type attribute values.
enum KrlResponseType {
    KrlResponseType_EnrolleeInfoOnly = 0,
    KrlResponseType_EnrolleeOpen802_1x = 1,
    KrlResponseType_Registrar = 2,
    // The first three values match KrlRequestType, but 3 means an access point here and a WLAN
    // manager registrar there, so the two attributes need separate decoding.
    KrlResponseType_AP = 3,
};

// RF band bits.
enum KrlRFBand {
    // Bits: a device on both bands has the value 3.
    KrlRFBand_24GHz = 1,
    KrlRFBand_50GHz = 2,
};

// Simple Configuration state values.
enum KrlSimpleConfigState {
    // Counting starts at 1, so a zeroed variable holds neither state.
    KrlSimpleConfigState_NotConfigured = 1,
    KrlSimpleConfigState_Configured = 2,
};

// Primary device type categories.
enum KrlCategoryID {
    KrlCategory_Computer = 1,
    KrlCategory_InputDevice = 2,
    KrlCategory_PrinterScannerFaxCopiers = 3,
    KrlCategory_Camera = 4,
    KrlCategory_Storage = 5,
    KrlCategory_NetworkInfrastructure = 6,
    KrlCategory_Displays = 7,
    KrlCategory_MultimediaDevices = 8,
    KrlCategory_GamingDevices = 9,
    KrlCategory_Telephone = 10,
};

// Primary device type subcategories (numbered within their category).
enum KrlSubCategoryID {
    // A subcategory means something only together with its KrlCategoryID: 1 is a PC under Computer
    // (1), a printer under category 3 and an access point under category 6. Because enumerators
    // share values, a switch naming two equal ones, such as PC and Printer, does not compile;
    // switch on the category first.
    KrlSubCategory_PC = 1,
    KrlSubCategory_Server = 2,
    KrlSubCategory_MediaCenter = 3,
    KrlSubCategory_Printer = 1,
    KrlSubCategory_Scanner = 2,
    KrlSubCategory_DigitalStillCamera = 1,
    KrlSubCategory_NAS = 1,
    KrlSubCategory_AP = 1,
    KrlSubCategory_Router = 2,
    KrlSubCategory_Switch = 3,
    KrlSubCategory_Television = 1,
    KrlSubCategory_ElectronicPictureFrame = 2,
    KrlSubCategory_Projector = 3,
    KrlSubCategory_DAR = 1,
    KrlSubCategory_PVR = 2,
    KrlSubCategory_MCX = 3,
    KrlSubCategory_Xbox = 1,
    KrlSubCategory_Xbox360 = 2,
    KrlSubCategory_Playstation = 3,
    KrlSubCategory_WindowsMobile = 1,
};

// The maker's device type bits.
enum KrlVlxDeviceType {
    KrlVlxDevType_AP = 1,
    KrlVlxDevType_Station = 2,
    KrlVlxDevType_Repeater = 4,
};

// Attribute identifiers.
enum KrlAttr {
    KrlAttr_APChannel = 0x1001,
    KrlAttr_AssociationState = 0x1002,
    KrlAttr_AuthenticationType = 0x1003,
    KrlAttr_AuthenticationTypeFlags = 0x1004,
    KrlAttr_Authenticator = 0x1005,
    KrlAttr_ConfigMethods = 0x1008,
    KrlAttr_ConfigurationError = 0x1009,
    KrlAttr_ConfirmationURL4 = 0x100A,
    KrlAttr_ConfirmationURL6 = 0x100B,
    KrlAttr_ConnectionType = 0x100C,
    KrlAttr_ConnectionTypeFlags = 0x100D,
    KrlAttr_Credential = 0x100E,
    KrlAttr_DeviceName = 0x1011,
    KrlAttr_DevicePasswordID = 0x1012,
    KrlAttr_E_Hash1 = 0x1014,
    KrlAttr_E_Hash2 = 0x1015,
    KrlAttr_E_SNonce1 = 0x1016,
    KrlAttr_E_SNonce2 = 0x1017,
    KrlAttr_EncryptedSettings = 0x1018,
    // Out of numeric order, like its Flags partner below: both are smaller than the entries before
    // them. Code must not take the order of this list for a sorted one.
    KrlAttr_EncryptionType = 0x100F,
    KrlAttr_EncryptionTypeFlags = 0x1010,
    KrlAttr_EnrolleeNonce = 0x101A,
    KrlAttr_FeatureID = 0x101B,
    KrlAttr_Identity = 0x101C,
    KrlAttr_IdentityProof = 0x101D,
    KrlAttr_KeyWrapAuthenticator = 0x101E,
    KrlAttr_KeyIdentifier = 0x101F,
    KrlAttr_MACAddress = 0x1020,
    KrlAttr_Manufacturer = 0x1021,
    KrlAttr_MessageType = 0x1022,
    KrlAttr_ModelName = 0x1023,
    KrlAttr_ModelNumber = 0x1024,
    KrlAttr_NetworkIndex = 0x1026,
    KrlAttr_NetworkKey = 0x1027,
    KrlAttr_NetworkKeyIndex = 0x1028,
    KrlAttr_NewDeviceName = 0x1029,
    KrlAttr_NewPassword = 0x102A,
    KrlAttr_OOBDevicePassword = 0x102C,
    KrlAttr_OSVersion = 0x102D,
    KrlAttr_PowerLevel = 0x102F,
    KrlAttr_PSKCurrent = 0x1030,
    KrlAttr_PSKMax = 0x1031,
    KrlAttr_PublicKey = 0x1032,
    KrlAttr_RadioEnabled = 0x1033,
    KrlAttr_Reboot = 0x1034,
    KrlAttr_RegistrarCurrent = 0x1035,
    KrlAttr_RegistrarEstablished = 0x1036,
    KrlAttr_RegistrarList = 0x1037,
    KrlAttr_RegistrarMax = 0x1038,
    KrlAttr_RegistrarNonce = 0x1039,
    KrlAttr_RequestType = 0x103A,
    KrlAttr_ResponseType = 0x103B,
    KrlAttr_RFBand = 0x103C,
    KrlAttr_R_Hash1 = 0x103D,
    KrlAttr_R_Hash2 = 0x103E,
    KrlAttr_R_SNonce1 = 0x103F,
    KrlAttr_R_SNonce2 = 0x1040,
    KrlAttr_SelectedRegistrar = 0x1041,
    KrlAttr_SerialNumber = 0x1042,
    KrlAttr_SimpleConfigState = 0x1044,
    KrlAttr_SSID = 0x1045,
    KrlAttr_TotalNetworks = 0x1046,
    KrlAttr_UUID_E = 0x1047,
    KrlAttr_UUID_R = 0x1048,
    KrlAttr_VendorExtension = 0x1049,
    KrlAttr_Version = 0x104A,
    KrlAttr_X509CertificateRequest = 0x104B,
    KrlAttr_X509Certificate = 0x104C,
    KrlAttr_EAPIdentity = 0x104D,
    KrlAttr_MessageCounter = 0x104E,
    KrlAttr_PublicKeyHash = 0x104F,
    KrlAttr_RekeyKey = 0x1050,
    KrlAttr_KeyLifetime = 0x1051,
    KrlAttr_PermittedConfigMethods = 0x1052,
    KrlAttr_SelectedRegistrarConfigMethods = 0x1053,
    KrlAttr_PrimaryDeviceType = 0x1054,
    KrlAttr_SecondaryDeviceTypeList = 0x1055,
    KrlAttr_PortableDevice = 0x1056,
    KrlAttr_APSetupLocked = 0x1057,
    KrlAttr_ApplicationExtension = 0x1058,
    KrlAttr_EAPType = 0x1059,
    // The values are hexadecimal, so the step from 0x1059 to 0x1060 skips six identifiers, 0x105A
    // to 0x105F, that have no name here.
    KrlAttr_InitializationVector = 0x1060,
    KrlAttr_KeyProvidedAutomatically = 0x1061,
    KrlAttr_8021xEnabled = 0x1062,
    KrlAttr_VlxDeviceTypeFlags = 0x6000,
    KrlAttr_VlxDeviceType = 0x6001,
    KrlAttr_VlxExtendedAssociation = 0x6002,
    // From here on the values need more than 16 bits, while an attribute type in a Wi-Fi Simple
    // Configuration message has exactly 16. These identifiers therefore cannot appear as a type on
    // the air, and narrowing one to 16 bits loses it: 0x10001004 would become 0x1004,
    // AuthenticationTypeFlags.
    KrlAttr_StartVeltrixKrlAttr = 0x10000000,
    KrlAttr_SimpleConfigIEs = 0x10000001,
    KrlAttr_PrivacyBitSet = 0x10000002,
    KrlAttr_Rssi = 0x10000003,
    KrlAttr_SupportedRates = 0x10000004,
    KrlAttr_VendorExtID = 0x10001004,
    KrlAttr_ApplicationExtID = 0x10001005,
    KrlAttr_Data = 0x10001006,
};

// Features of the API root.
enum KrlFeatureType {
    KrlFeatureType_None = 0,
    KrlFeatureType_LegacyAssociate = 1,
};

// Features of an engine.
enum KrlEngineFeatureType {
    // Feature numbers belong to their own object. 2 is the protocol timeout for an engine but
    // WpsEapolStart for a supplicant, so a value must go only to the kind of object it was defined
    // for.
    KrlEngFeatureType_None = 0,
    KrlEngFeatureType_AutoLegacyAssociate = 1,
    KrlEngFeatureType_ProtocolTimeout = 2,
    KrlEngFeatureType_ApAssociateTimeout = 3,
    KrlEngFeatureType_ApProtocolTimeout = 4,
};

// Features of a supplicant.
enum KrlSupplicantFeatureType {
    KrlSuppFeatureType_None = 0,
    KrlSuppFeatureType_LegacyAssociate = 1,
    KrlSuppFeatureType_WpsEapolStart = 2,
};

// SMI enterprise numbers of vendor extensions.
enum KrlSmiVendorId {
    KrlSmiVendorId_None = 0,
    // Fits in three bytes, the width of the vendor identifier at the start of a vendor extension:
    // 0B E7 A1 in network byte order.
    KrlSmiVendorId_Veltrix = 0x0BE7A1,  // the maker's SMI enterprise number
};

// Ways of resetting an adapter's connection.
enum KrlConnResetMethod {
    // None and Default are different values, so a zeroed variable selects None and not the default
    // method.
    KrlConnResetMethod_None = 0,
    KrlConnResetMethod_Default = 1,
    KrlConnResetMethod_ConnectionMgr = 2,
    KrlConnResetMethod_ResetInterface = 3,
};
