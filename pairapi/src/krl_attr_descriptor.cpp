/*
 * Answers three questions about an attribute identifier from fixed tables: how its value is typed
 * and sized, which names its single values have, and which names its bits have. Each lookup is a
 * linear scan that stops at the first matching row. The tables are constexpr with static storage,
 * so they are ready before dynamic initialization runs, are never written, and the pointers and
 * spans handed out need no freeing and stay valid while the module is loaded. Some name arrays are
 * shared between attributes; two binding tables tie the arrays to identifiers, and no identifier
 * stands in both.
 */
#include "krl_attr_descriptor.h"

namespace {

// Identifiers 0x1001 to 0x1062: the Simple Configuration attribute types with the standard's
// widths and limits; 0x6000 to 0x6002: the maker's attributes inside its vendor extension;
// 0x10000001 to 0x10000004: local items only this module builds; 0x10001004 to 0x10001006: the
// parts of an extension attribute, written without a TLV header.
constexpr KrlAttrDescriptor kDescriptors[] = {
    {KrlAttr_APChannel, u"KrlAttr_APChannel", KrlAttrValType_Int, 2},
    {KrlAttr_AssociationState, u"KrlAttr_AssociationState", KrlAttrValType_Int, 2},
    {KrlAttr_AuthenticationType, u"KrlAttr_AuthenticationType", KrlAttrValType_Int, 2},
    {KrlAttr_AuthenticationTypeFlags, u"KrlAttr_AuthenticationTypeFlags", KrlAttrValType_Int, 2},
    {KrlAttr_Authenticator, u"KrlAttr_Authenticator", KrlAttrValType_FixedBinary, 8},
    {KrlAttr_ConfigMethods, u"KrlAttr_ConfigMethods", KrlAttrValType_Int, 2},
    {KrlAttr_ConfigurationError, u"KrlAttr_ConfigurationError", KrlAttrValType_Int, 2},
    {KrlAttr_ConfirmationURL4, u"KrlAttr_ConfirmationURL4", KrlAttrValType_String, 64},
    {KrlAttr_ConfirmationURL6, u"KrlAttr_ConfirmationURL6", KrlAttrValType_String, 76},
    {KrlAttr_ConnectionType, u"KrlAttr_ConnectionType", KrlAttrValType_Int, 1},
    {KrlAttr_ConnectionTypeFlags, u"KrlAttr_ConnectionTypeFlags", KrlAttrValType_Int, 1},
    {KrlAttr_Credential, u"KrlAttr_Credential", KrlAttrValType_AttrList, 0},
    {KrlAttr_DeviceName, u"KrlAttr_DeviceName", KrlAttrValType_String, 32},
    {KrlAttr_DevicePasswordID, u"KrlAttr_DevicePasswordID", KrlAttrValType_Int, 2},
    {KrlAttr_E_Hash1, u"KrlAttr_E_Hash1", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_E_Hash2, u"KrlAttr_E_Hash2", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_E_SNonce1, u"KrlAttr_E_SNonce1", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_E_SNonce2, u"KrlAttr_E_SNonce2", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_EncryptedSettings, u"KrlAttr_EncryptedSettings", KrlAttrValType_AttrList, 0},
    {KrlAttr_EncryptionType, u"KrlAttr_EncryptionType", KrlAttrValType_Int, 2},
    {KrlAttr_EncryptionTypeFlags, u"KrlAttr_EncryptionTypeFlags", KrlAttrValType_Int, 2},
    {KrlAttr_EnrolleeNonce, u"KrlAttr_EnrolleeNonce", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_FeatureID, u"KrlAttr_FeatureID", KrlAttrValType_Int, 4},
    {KrlAttr_Identity, u"KrlAttr_Identity", KrlAttrValType_String, 80},
    {KrlAttr_IdentityProof, u"KrlAttr_IdentityProof", KrlAttrValType_Binary, 0},
    {KrlAttr_KeyWrapAuthenticator, u"KrlAttr_KeyWrapAuthenticator", KrlAttrValType_FixedBinary, 8},
    {KrlAttr_KeyIdentifier, u"KrlAttr_KeyIdentifier", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_MACAddress, u"KrlAttr_MACAddress", KrlAttrValType_FixedBinary, 6},
    {KrlAttr_Manufacturer, u"KrlAttr_Manufacturer", KrlAttrValType_String, 64},
    {KrlAttr_MessageType, u"KrlAttr_MessageType", KrlAttrValType_Int, 1},
    {KrlAttr_ModelName, u"KrlAttr_ModelName", KrlAttrValType_String, 32},
    {KrlAttr_ModelNumber, u"KrlAttr_ModelNumber", KrlAttrValType_String, 32},
    {KrlAttr_NetworkIndex, u"KrlAttr_NetworkIndex", KrlAttrValType_Int, 1},
    {KrlAttr_NetworkKey, u"KrlAttr_NetworkKey", KrlAttrValType_String, 64},
    {KrlAttr_NetworkKeyIndex, u"KrlAttr_NetworkKeyIndex", KrlAttrValType_Int, 1},
    {KrlAttr_NewDeviceName, u"KrlAttr_NewDeviceName", KrlAttrValType_String, 32},
    {KrlAttr_NewPassword, u"KrlAttr_NewPassword", KrlAttrValType_String, 64},
    {KrlAttr_OOBDevicePassword, u"KrlAttr_OOBDevicePassword", KrlAttrValType_String, 58},
    {KrlAttr_OSVersion, u"KrlAttr_OSVersion", KrlAttrValType_Int, 4},
    {KrlAttr_PowerLevel, u"KrlAttr_PowerLevel", KrlAttrValType_Int, 1},
    {KrlAttr_PSKCurrent, u"KrlAttr_PSKCurrent", KrlAttrValType_Int, 1},
    {KrlAttr_PSKMax, u"KrlAttr_PSKMax", KrlAttrValType_Int, 1},
    {KrlAttr_PublicKey, u"KrlAttr_PublicKey", KrlAttrValType_FixedBinary, 192},
    {KrlAttr_RadioEnabled, u"KrlAttr_RadioEnabled", KrlAttrValType_Bool, 1},
    {KrlAttr_Reboot, u"KrlAttr_Reboot", KrlAttrValType_Bool, 1},
    {KrlAttr_RegistrarCurrent, u"KrlAttr_RegistrarCurrent", KrlAttrValType_Int, 1},
    {KrlAttr_RegistrarEstablished, u"KrlAttr_RegistrarEstablished", KrlAttrValType_Bool, 1},
    {KrlAttr_RegistrarList, u"KrlAttr_RegistrarList", KrlAttrValType_Binary, 512},
    {KrlAttr_RegistrarMax, u"KrlAttr_RegistrarMax", KrlAttrValType_Int, 1},
    {KrlAttr_RegistrarNonce, u"KrlAttr_RegistrarNonce", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_RequestType, u"KrlAttr_RequestType", KrlAttrValType_Int, 1},
    {KrlAttr_ResponseType, u"KrlAttr_ResponseType", KrlAttrValType_Int, 1},
    {KrlAttr_RFBand, u"KrlAttr_RFBand", KrlAttrValType_Int, 1},
    {KrlAttr_R_Hash1, u"KrlAttr_R_Hash1", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_R_Hash2, u"KrlAttr_R_Hash2", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_R_SNonce1, u"KrlAttr_R_SNonce1", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_R_SNonce2, u"KrlAttr_R_SNonce2", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_SelectedRegistrar, u"KrlAttr_SelectedRegistrar", KrlAttrValType_Bool, 1},
    {KrlAttr_SerialNumber, u"KrlAttr_SerialNumber", KrlAttrValType_String, 32},
    {KrlAttr_SimpleConfigState, u"KrlAttr_SimpleConfigState", KrlAttrValType_Int, 1},
    {KrlAttr_SSID, u"KrlAttr_SSID", KrlAttrValType_String, 32},
    {KrlAttr_TotalNetworks, u"KrlAttr_TotalNetworks", KrlAttrValType_Int, 1},
    {KrlAttr_UUID_E, u"KrlAttr_UUID_E", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_UUID_R, u"KrlAttr_UUID_R", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_VendorExtension, u"KrlAttr_VendorExtension", KrlAttrValType_Extension, 0},
    {KrlAttr_Version, u"KrlAttr_Version", KrlAttrValType_Int, 1},
    {KrlAttr_X509CertificateRequest, u"KrlAttr_X509CertificateRequest", KrlAttrValType_Binary, 0},
    {KrlAttr_X509Certificate, u"KrlAttr_X509Certificate", KrlAttrValType_Binary, 0},
    {KrlAttr_EAPIdentity, u"KrlAttr_EAPIdentity", KrlAttrValType_String, 64},
    {KrlAttr_MessageCounter, u"KrlAttr_MessageCounter", KrlAttrValType_FixedBinary, 8},
    {KrlAttr_PublicKeyHash, u"KrlAttr_PublicKeyHash", KrlAttrValType_FixedBinary, 20},
    {KrlAttr_RekeyKey, u"KrlAttr_RekeyKey", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_KeyLifetime, u"KrlAttr_KeyLifetime", KrlAttrValType_Int, 4},
    {KrlAttr_PermittedConfigMethods, u"KrlAttr_PermittedConfigMethods", KrlAttrValType_Int, 2},
    {KrlAttr_SelectedRegistrarConfigMethods, u"KrlAttr_SelectedRegistrarConfigMethods",
     KrlAttrValType_Int, 2},
    {KrlAttr_PrimaryDeviceType, u"KrlAttr_PrimaryDeviceType", KrlAttrValType_FixedBinary, 8},
    {KrlAttr_SecondaryDeviceTypeList, u"KrlAttr_SecondaryDeviceTypeList", KrlAttrValType_Binary,
     128},
    {KrlAttr_PortableDevice, u"KrlAttr_PortableDevice", KrlAttrValType_Bool, 1},
    {KrlAttr_APSetupLocked, u"KrlAttr_APSetupLocked", KrlAttrValType_Bool, 1},
    {KrlAttr_ApplicationExtension, u"KrlAttr_ApplicationExtension", KrlAttrValType_Extension, 0},
    {KrlAttr_EAPType, u"KrlAttr_EAPType", KrlAttrValType_Binary, 8},
    {KrlAttr_InitializationVector, u"KrlAttr_InitializationVector", KrlAttrValType_FixedBinary, 32},
    {KrlAttr_KeyProvidedAutomatically, u"KrlAttr_KeyProvidedAutomatically", KrlAttrValType_Bool, 1},
    {KrlAttr_8021xEnabled, u"KrlAttr_8021xEnabled", KrlAttrValType_Bool, 1},
    {KrlAttr_VlxDeviceTypeFlags, u"KrlAttr_VlxDeviceTypeFlags", KrlAttrValType_Int, 2},
    {KrlAttr_VlxDeviceType, u"KrlAttr_VlxDeviceType", KrlAttrValType_Int, 2},
    {KrlAttr_VlxExtendedAssociation, u"KrlAttr_VlxExtendedAssociation", KrlAttrValType_Bool, 1},
    {KrlAttr_SimpleConfigIEs, u"KrlAttr_SimpleConfigIEs", KrlAttrValType_AttrList, 0},
    {KrlAttr_PrivacyBitSet, u"KrlAttr_PrivacyBitSet", KrlAttrValType_Bool, 1},
    {KrlAttr_Rssi, u"KrlAttr_Rssi", KrlAttrValType_Int, 4},
    {KrlAttr_SupportedRates, u"KrlAttr_SupportedRates", KrlAttrValType_Binary, 16},
    {KrlAttr_VendorExtID, u"KrlAttr_VendorExtID", KrlAttrValType_Int, 3},
    {KrlAttr_ApplicationExtID, u"KrlAttr_ApplicationExtID", KrlAttrValType_FixedBinary, 16},
    {KrlAttr_Data, u"KrlAttr_Data", KrlAttrValType_Binary, 512},
};
// A row added or dropped fails the build here until the count is changed too. Only the count is
// checked: two rows with one identifier would still compile, and the lookup would never return the
// later one. The length column takes its meaning from the type column, so the two must be changed
// together: 2 is an exact width on an Int row, 64 is a maximum on a String row, and 0 on a Binary
// row states no limit.
static_assert(std::size(kDescriptors) == 94);

// The states are consecutive numbers, not bits, and 0 is a real state with its own name. Read as a
// mask, 3 would come out as states 1 and 2 together instead of the association failure, so this
// table belongs to the single-value lookup.
constexpr KrlAttrValueName kAssociationStates[] = {
    {0, u"KrlAssocState_NotAssociated"},
    {1, u"KrlAssocState_ConnectionSuccess"},
    {2, u"KrlAssocState_ConfigurationFailure"},
    {3, u"KrlAssocState_AssociationFailure"},
    {4, u"KrlAssocState_IPFailure"},
};
// Every value is one distinct bit, which lets the same rows serve both the single type and the
// flags attribute. A single value of 0x20 gives WPA2PSK; a mask of 0x22 gives WPAPSK and WPA2PSK.
// Names in a mask text come out in row order, not bit order: 0xA reads "WPA, WPAPSK" because the
// row for 8 stands before the row for 2.
constexpr KrlAttrValueName kAuthenticationTypes[] = {
    {1, u"Open"}, {4, u"Shared"}, {8, u"WPA"}, {2, u"WPAPSK"}, {0x10, u"WPA2"}, {0x20, u"WPA2PSK"},
};
// Also shared by a single-value attribute and its flags attribute, so a new row must use one free
// bit. The mask 0xC gives "TKIP, AES", while 0xC as a single value matches no row and is shown as
// unknown.
constexpr KrlAttrValueName kEncryptionTypes[] = {
    {1, u"None"},
    {2, u"WEP"},
    {4, u"TKIP"},
    {8, u"AES"},
};
// Three attributes use these rows as a mask and none as a single value. The bits cover 0x1FF
// without a gap: 0x84 yields the label and push-button names, while 0x280 yields the push-button
// name and the unknown-mask marker, because bit 0x200 has no row.
constexpr KrlAttrValueName kConfigMethods[] = {
    {1, u"KrlConfigMethod_USBA"},
    {2, u"KrlConfigMethod_Ethernet"},
    {4, u"KrlConfigMethod_Label"},
    {8, u"KrlConfigMethod_Display"},
    {0x10, u"KrlConfigMethod_ExternalNFCToken"},
    {0x20, u"KrlConfigMethod_IntegratedNFCToken"},
    {0x40, u"KrlConfigMethod_NFCInterface"},
    {0x80, u"KrlConfigMethod_PushButton"},
    {0x100, u"KrlConfigMethod_Keypad"},
};
// The codes run from 0 to 18 without a gap, and 0 has a row so that a report of no error is not
// shown as unknown. Rows are found by comparing `value`, not by position, so inserting or moving a
// row does not shift the other names.
constexpr KrlAttrValueName kConfigurationErrors[] = {
    {0, u"KrlConfigError_NoError"},
    {1, u"KrlConfigError_OOBInterfaceReadError"},
    {2, u"KrlConfigError_DecryptionCRCFailure"},
    {3, u"KrlConfigError_24ChannelNotSupported"},
    {4, u"KrlConfigError_50ChannelNotSupported"},
    {5, u"KrlConfigError_SignalTooWeak"},
    {6, u"KrlConfigError_NetworkAuthenticationFailure"},
    {7, u"KrlConfigError_NetworkAssociationFailure"},
    {8, u"KrlConfigError_NoDHCPResponse"},
    {9, u"KrlConfigError_FailedDHCPConfig"},
    {10, u"KrlConfigError_IPAddressConflict"},
    {11, u"KrlConfigError_CouldntConnectToRegistrar"},
    {12, u"KrlConfigError_MultiplePBCSessionsDetected"},
    {13, u"KrlConfigError_RogueActivitySuspected"},
    {14, u"KrlConfigError_DeviceBusy"},
    {15, u"KrlConfigError_SetupLocked"},
    {16, u"KrlConfigError_MessageTimeout"},
    {17, u"KrlConfigError_RegistrationSessionTimeout"},
    {18, u"KrlConfigError_DevicePasswordAuthFailure"},
};
// Bound to the single connection type only. KrlAttr_ConnectionTypeFlags is in neither binding
// table, so its value is displayed as a plain hexadecimal number such as 0x3.
constexpr KrlAttrValueName kConnectionTypes[] = {
    {1, u"Infrastructure"},
    {2, u"Ad-Hoc"},
};
// The attribute is two bytes wide, so values above 5 can occur. The display compares the
// sign-extended 16-bit value, so 0x8000 arrives as 0xFFFF8000, matches no row and is shown as
// unknown.
constexpr KrlAttrValueName kDevicePasswordIds[] = {
    {0, u"KrlDevicePasswordID_Default"},          {1, u"KrlDevicePasswordID_UserSpecified"},
    {2, u"KrlDevicePasswordID_MachineSpecified"}, {3, u"KrlDevicePasswordID_Rekey"},
    {4, u"KrlDevicePasswordID_PushButton"},       {5, u"KrlDevicePasswordID_RegistrarSpecified"},
};
// Covers beacon and probe types (1 to 3) as well as registration messages (4 to 15).
// ToKrlMessageType turns the first group into 0, whereas the display looks up the raw value here
// and can still name a beacon.
constexpr KrlAttrValueName kMessageTypes[] = {
    {1, u"KrlMsgType_Beacon"},   {2, u"KrlMsgType_ProbeRequest"}, {3, u"KrlMsgType_ProbeResponse"},
    {4, u"KrlMsgType_M1"},       {5, u"KrlMsgType_M2"},           {6, u"KrlMsgType_M2D"},
    {7, u"KrlMsgType_M3"},       {8, u"KrlMsgType_M4"},           {9, u"KrlMsgType_M5"},
    {10, u"KrlMsgType_M6"},      {11, u"KrlMsgType_M7"},          {12, u"KrlMsgType_M8"},
    {13, u"KrlMsgType_WSC_ACK"}, {14, u"KrlMsgType_WSC_NACK"},    {15, u"KrlMsgType_WSC_DONE"},
};
// Here 3 is a request type of its own, not the union of 1 and 2, so these rows must not be bound
// as flags.
constexpr KrlAttrValueName kRequestTypes[] = {
    {0, u"KrlRequestType_EnrolleeInfoOnly"},
    {1, u"KrlRequestType_EnrolleeOpen802_1x"},
    {2, u"KrlRequestType_Registrar"},
    {3, u"KrlRequestType_WLANManagerRegistrar"},
};
// Bound as a mask although it has the look of an enumeration: 3 stands for both bands and is shown
// with both names.
constexpr KrlAttrValueName kRfBands[] = {
    {1, u"KrlRFBand_24GHz"},
    {2, u"KrlRFBand_50GHz"},
};
// There is no row for 0, so a zero value is shown as unknown, not as "not configured".
constexpr KrlAttrValueName kSimpleConfigStates[] = {
    {1, u"KrlSimpleConfigState_NotConfigured"},
    {2, u"KrlSimpleConfigState_Configured"},
};

// Ties one identifier to a name array that it does not own. `names` is a pointer with a count, so
// copying an entry copies no rows, and the array behind it must have static storage, as those
// above do.
struct NamedAttribute {
    DWORD id;
    KrlAttrValueNames names;
};

// Attributes shown by the name of their single value.
constexpr NamedAttribute kValueNamed[] = {
    {KrlAttr_AssociationState, kAssociationStates},
    {KrlAttr_AuthenticationType, kAuthenticationTypes},
    {KrlAttr_ConfigurationError, kConfigurationErrors},
    {KrlAttr_ConnectionType, kConnectionTypes},
    {KrlAttr_EncryptionType, kEncryptionTypes},
    {KrlAttr_DevicePasswordID, kDevicePasswordIds},
    {KrlAttr_MessageType, kMessageTypes},
    {KrlAttr_RequestType, kRequestTypes},
    {KrlAttr_SimpleConfigState, kSimpleConfigStates},
};

// Attributes shown by the names of their bits.
constexpr NamedAttribute kFlagNamed[] = {
    {KrlAttr_AuthenticationTypeFlags, kAuthenticationTypes},
    {KrlAttr_EncryptionTypeFlags, kEncryptionTypes},
    {KrlAttr_ConfigMethods, kConfigMethods},
    {KrlAttr_PermittedConfigMethods, kConfigMethods},
    {KrlAttr_SelectedRegistrarConfigMethods, kConfigMethods},
    {KrlAttr_RFBand, kRfBands},
};

// The search behind both public name lookups. On a match it copies the span, not the rows, through
// `names`. On a miss `names` keeps what the caller had in it, so the result must be tested before
// the span is used.
bool FindNames(std::span<const NamedAttribute> table, DWORD id, KrlAttrValueNames* names) {
    for (const NamedAttribute& entry : table) {
        if (entry.id == id) {
            *names = entry.names;
            return true;
        }
    }
    return false;
}

}  // namespace

// Compares identifiers one by one, so the rows need no sorting; the identifiers lie in ranges far
// apart and could not index the table directly. An unknown identifier costs a pass over all rows
// and gives null, which the caller must test before it reads a field, as GetKrlAttrString does.
const KrlAttrDescriptor* FindKrlAttrDescriptor(DWORD id) {
    for (const KrlAttrDescriptor& descriptor : kDescriptors) {
        if (descriptor.id == id)
            return &descriptor;
    }
    return nullptr;
}

// The array converts to a span over its own storage, so nothing is copied and the rows are seen in
// table order.
std::span<const KrlAttrDescriptor> KrlAttrDescriptors() {
    return kDescriptors;
}

// False says only that the attribute has no names for single values; it may still have a
// descriptor or flag names. KrlAttr_AuthenticationType is found here and
// KrlAttr_AuthenticationTypeFlags only by the flag lookup, though both lead to the same rows.
bool FindKrlAttrValueNames(DWORD id, KrlAttrValueNames* names) {
    return FindNames(kValueNamed, id, names);
}

// An attribute bound in both tables would never be shown by its flags, because ValueText asks for
// the single-value names first and returns on success.
bool FindKrlAttrFlagNames(DWORD id, KrlAttrValueNames* names) {
    return FindNames(kFlagNamed, id, names);
}
