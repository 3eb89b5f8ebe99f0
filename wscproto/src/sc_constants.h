// Constants of the registration protocol: message codes, attribute types, field widths, EAP-WSC
// framing values, validator results and the configuration errors this library sends.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

// Message codes (codes 0 to 15 are the setup API's KrlMessageType values).
enum ScMessageType : DWORD {
    ScMsg_Invalid = 0,
    ScMsg_Beacon = 1,
    ScMsg_ProbeRequest = 2,
    ScMsg_ProbeResponse = 3,
    ScMsg_M1 = 4,
    ScMsg_M2 = 5,
    ScMsg_M2D = 6,
    ScMsg_M3 = 7,
    ScMsg_M4 = 8,
    ScMsg_M5 = 9,
    ScMsg_M6 = 10,
    ScMsg_M7 = 11,
    ScMsg_M8 = 12,
    ScMsg_WscAck = 13,
    ScMsg_WscNack = 14,
    ScMsg_WscDone = 15,
    ScMsg_EapFailure = 16,
    ScMsg_EapSuccess = 17,
    ScMsg_EapolStart = 0xF0,
    ScMsg_EapRequestId = 0xF1,
    ScMsg_EapResponseId = 0xF2,
    ScMsg_WscStart = 0xF3,
    ScMsg_Scratch = 0xF4,  // never sent over EAP: settings being built or decrypted, UPnP bodies
};

// Simple Configuration attribute types read or written by this library.
enum : WORD {
    KrlAttr_AssociationState = 0x1002,
    KrlAttr_AuthenticationTypeFlags = 0x1004,
    KrlAttr_Authenticator = 0x1005,
    KrlAttr_ConfigMethods = 0x1008,
    KrlAttr_ConfigurationError = 0x1009,
    KrlAttr_ConnectionTypeFlags = 0x100D,
    KrlAttr_Credential = 0x100E,
    KrlAttr_EncryptionTypeFlags = 0x1010,
    KrlAttr_DeviceName = 0x1011,
    KrlAttr_DevicePasswordID = 0x1012,
    KrlAttr_E_Hash1 = 0x1014,
    KrlAttr_E_Hash2 = 0x1015,
    KrlAttr_E_SNonce1 = 0x1016,
    KrlAttr_E_SNonce2 = 0x1017,
    KrlAttr_EncryptedSettings = 0x1018,
    KrlAttr_EnrolleeNonce = 0x101A,
    KrlAttr_KeyWrapAuthenticator = 0x101E,
    KrlAttr_MACAddress = 0x1020,
    KrlAttr_Manufacturer = 0x1021,
    KrlAttr_MessageType = 0x1022,
    KrlAttr_ModelName = 0x1023,
    KrlAttr_ModelNumber = 0x1024,
    KrlAttr_NetworkKey = 0x1027,
    KrlAttr_OSVersion = 0x102D,
    KrlAttr_PublicKey = 0x1032,
    KrlAttr_RegistrarNonce = 0x1039,
    KrlAttr_RFBand = 0x103C,
    KrlAttr_R_Hash1 = 0x103D,
    KrlAttr_R_Hash2 = 0x103E,
    KrlAttr_R_SNonce1 = 0x103F,
    KrlAttr_R_SNonce2 = 0x1040,
    KrlAttr_SelectedRegistrar = 0x1041,
    KrlAttr_SerialNumber = 0x1042,
    KrlAttr_SimpleConfigState = 0x1044,
    KrlAttr_UUID_E = 0x1047,
    KrlAttr_UUID_R = 0x1048,
    KrlAttr_Version = 0x104A,
    KrlAttr_SelectedRegistrarConfigMethods = 0x1053,
    KrlAttr_PrimaryDeviceType = 0x1054,
};

// Field widths in bytes.
constexpr size_t SC_TLV_HEADER_LEN = 4;
constexpr size_t SC_MAC_LEN = 6;
constexpr size_t SC_UUID_LEN = 16;
constexpr size_t SC_NONCE_LEN = 16;
constexpr size_t SC_PUBLIC_KEY_LEN = 192;   // 1536-bit group, big-endian, left-padded
constexpr size_t SC_HASH_LEN = 32;          // SHA-256 and HMAC-SHA-256 outputs
constexpr size_t SC_AUTHENTICATOR_LEN = 8;  // Authenticator and Key Wrap Authenticator
constexpr size_t SC_AUTH_KEY_LEN = 32;
constexpr size_t SC_KEY_WRAP_KEY_LEN = 16;
constexpr size_t SC_IV_LEN = 16;
constexpr size_t SC_AES_BLOCK_LEN = 16;
constexpr size_t SC_STRING_MAX_LEN = 32;  // device-description strings are cut to this
constexpr size_t SC_PRIMARY_DEVICE_TYPE_LEN = 8;
constexpr size_t SC_MAX_TLV_VALUE_LEN = 0xFFFF;
constexpr size_t SC_MESSAGE_CHAIN_LEN = 7;  // M1 to M7
// An Authenticator or Key Wrap Authenticator attribute as a whole, the last one of its body.
constexpr size_t SC_AUTHENTICATOR_TLV_LEN = SC_TLV_HEADER_LEN + SC_AUTHENTICATOR_LEN;

// Fixed attribute values.
constexpr BYTE SC_VERSION_1_0 = 0x10;
constexpr WORD SC_PRIMARY_DEVICE_CATEGORY = 1;
constexpr WORD SC_PRIMARY_DEVICE_SUBCATEGORY = 1;
constexpr BYTE SC_SIMPLE_CONFIG_NOT_CONFIGURED = 1;

// EAPOL and EAP framing.
constexpr BYTE EAPOL_VERSION_SENT = 2;
constexpr BYTE EAPOL_TYPE_EAP_PACKET = 0;
constexpr BYTE EAPOL_TYPE_START = 1;
constexpr size_t EAPOL_HEADER_LEN = 4;
constexpr BYTE EAP_CODE_REQUEST = 1;
constexpr BYTE EAP_CODE_RESPONSE = 2;
constexpr BYTE EAP_CODE_FAILURE = 4;
constexpr size_t EAP_HEADER_LEN = 4;  // code, identifier, length
constexpr BYTE EAP_TYPE_IDENTITY = 1;
constexpr BYTE EAP_TYPE_EXPANDED = 254;
constexpr BYTE WSC_VENDOR_ID[3] = {0x00, 0x37, 0x2A};
constexpr BYTE WSC_VENDOR_TYPE[4] = {0x00, 0x00, 0x00, 0x01};
constexpr size_t WSC_HEADER_LEN =
    9;  // EAP type 254 is not part of it: vendor id, type, op-code, flags
constexpr BYTE WSC_OP_START = 1;
constexpr BYTE WSC_OP_ACK = 2;
constexpr BYTE WSC_OP_NACK = 3;
constexpr BYTE WSC_OP_MSG = 4;
constexpr BYTE WSC_OP_DONE = 5;
constexpr BYTE WSC_FLAG_LENGTH_FIELD = 0x02;
constexpr size_t WSC_MESSAGE_LENGTH_FIELD_LEN = 2;
// Offsets behind the Ethernet header.
constexpr size_t EAPOL_OFFSET_TYPE = 1;
constexpr size_t EAP_OFFSET_CODE = 4;
constexpr size_t EAP_OFFSET_IDENTIFIER = 5;
constexpr size_t EAP_OFFSET_LENGTH = 6;
constexpr size_t EAP_OFFSET_TYPE = 8;
constexpr size_t WSC_OFFSET_VENDOR_ID = 9;
constexpr size_t WSC_OFFSET_VENDOR_TYPE = 12;
constexpr size_t WSC_OFFSET_OP_CODE = 16;
constexpr size_t WSC_OFFSET_FLAGS = 17;
constexpr size_t WSC_BODY_OFFSET = 18;  // 20 when the length field is present
constexpr char SC_IDENTITY_ENROLLEE[] = "WFA-SimpleConfig-Enrollee-1-0";
constexpr char SC_IDENTITY_REGISTRAR[] = "WFA-SimpleConfig-Registrar-1-0";
constexpr char SC_EAPOL_START_BODY[] = "WiFi_Protected_Setup";

// Validator and builder results (HRESULT style).
// S_OK: valid; E_FAIL: an attribute missing or malformed, or a check failed; and:
constexpr HRESULT SC_E_DEVICE_PASSWORD = static_cast<HRESULT>(0x80040801u);  // hash not reproduced
constexpr HRESULT SC_E_PEER_PUBLIC_KEY =
    static_cast<HRESULT>(0x80040802u);  // outside [2, p-2]: ends the run

// Configuration errors that the state machines send in WSC_NACK.
constexpr WORD SC_CONFIG_ERROR_NONE = 0;                   // M2's public key: no keys from it
constexpr WORD SC_CONFIG_ERROR_SESSION_TIMEOUT = 17;       // ends an exchange after M7
constexpr WORD SC_CONFIG_ERROR_DEVICE_PASSWORD_AUTH = 18;  // every rejected message
