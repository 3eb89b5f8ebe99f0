// The Native Wifi functions of the native wireless service (libwlan.so), as wlanexport imports
// them. Interfaces are the simulated driver's wireless adapters, named by their GUIDs; each keeps
// its profiles as WLAN profile documents in a folder of its own. Every function answers a Win32
// error code; memory handed out is freed with WlanFreeMemory.
#pragma once

#include "com/guid.h"
#include "win32/types.h"

#define KRL_WLAN_API [[gnu::visibility("default")]]

constexpr DWORD WLAN_MAX_NAME_LENGTH = 256;
constexpr DWORD WLAN_CLIENT_VERSION = 2;  // the only version this service speaks

// The namespace of the published WLAN profile schema, version 1: the xmlns of WLANProfile.
inline constexpr char16_t WLAN_PROFILE_NAMESPACE_V1[] =
    u"http://www.microsoft.com/networking/WLAN/profile/v1";

enum WLAN_INTERFACE_STATE : DWORD {
    wlan_interface_state_not_ready = 0,
    wlan_interface_state_connected = 1,
    wlan_interface_state_ad_hoc_network_formed = 2,
    wlan_interface_state_disconnecting = 3,
    wlan_interface_state_disconnected = 4,
    wlan_interface_state_associating = 5,
    wlan_interface_state_discovering = 6,
    wlan_interface_state_authenticating = 7,
};

struct WLAN_INTERFACE_INFO {
    GUID InterfaceGuid;
    WCHAR strInterfaceDescription[WLAN_MAX_NAME_LENGTH];
    WLAN_INTERFACE_STATE isState;
};

// dwNumberOfItems entries follow in InterfaceInfo (declared with one).
struct WLAN_INTERFACE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_INTERFACE_INFO InterfaceInfo[1];
};

// Only wlan_intf_opcode_autoconf_enabled is answered (a BOOL).
enum WLAN_INTF_OPCODE : DWORD {
    wlan_intf_opcode_autoconf_start = 0,
    wlan_intf_opcode_autoconf_enabled = 1,
};

enum WLAN_OPCODE_VALUE_TYPE : DWORD {
    wlan_opcode_value_type_query_only = 0,
    wlan_opcode_value_type_set_by_group_policy = 1,
    wlan_opcode_value_type_set_by_user = 2,
    wlan_opcode_value_type_invalid = 3,
};

struct DOT11_SSID {
    ULONG uSSIDLength;
    UCHAR ucSSID[32];
};

struct WLAN_RAW_DATA {
    DWORD dwDataSize;
    BYTE DataBlob[1];
};

// Reason codes of WlanSetProfile, with texts from WlanReasonCodeToString.
constexpr DWORD WLAN_REASON_CODE_SUCCESS = 0;
constexpr DWORD WLAN_REASON_CODE_UNKNOWN = 0x10001;
constexpr DWORD WLAN_REASON_CODE_PROFILE_BASE = 0x80000;
constexpr DWORD WLAN_REASON_CODE_INVALID_PROFILE_SCHEMA = WLAN_REASON_CODE_PROFILE_BASE + 1;
constexpr DWORD WLAN_REASON_CODE_INVALID_PROFILE_NAME = WLAN_REASON_CODE_PROFILE_BASE + 3;
constexpr DWORD WLAN_REASON_CODE_MSM_SECURITY_MISSING = WLAN_REASON_CODE_PROFILE_BASE + 6;
constexpr DWORD WLAN_REASON_CODE_SECURITY_MISSING = WLAN_REASON_CODE_PROFILE_BASE + 12;
constexpr DWORD WLAN_REASON_CODE_INVALID_BSS_TYPE = WLAN_REASON_CODE_PROFILE_BASE + 13;
constexpr DWORD WLAN_REASON_CODE_PROFILE_NOT_COMPATIBLE = WLAN_REASON_CODE_PROFILE_BASE + 23;
constexpr DWORD WLAN_REASON_CODE_PROFILE_SSID_INVALID = WLAN_REASON_CODE_PROFILE_BASE + 26;

extern "C" {

// dwClientVersion 1 or 2; the negotiated version is 2.
KRL_WLAN_API DWORD WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved,
                                  PDWORD pdwNegotiatedVersion, HANDLE* phClientHandle);
KRL_WLAN_API DWORD WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved);
// The present wireless adapters of the driver, in the driver's order.
KRL_WLAN_API DWORD WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved,
                                      WLAN_INTERFACE_INFO_LIST** ppInterfaceList);
// ERROR_NOT_FOUND for an interface the service does not have, ERROR_NOT_SUPPORTED for an opcode
// other than wlan_intf_opcode_autoconf_enabled.
KRL_WLAN_API DWORD WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                                      WLAN_INTF_OPCODE OpCode, PVOID pReserved, PDWORD pdwDataSize,
                                      PVOID* ppData, WLAN_OPCODE_VALUE_TYPE* pWlanOpcodeValueType);
// Checks the document (well-formed, WLANProfile of the version 1 namespace, the elements a
// profile needs) and stores it under its name for all users (dwFlags 0, no security
// descriptor). A refused document answers ERROR_BAD_PROFILE with its reason code; an existing
// profile without bOverwrite ERROR_ALREADY_EXISTS.
KRL_WLAN_API DWORD WlanSetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                                  LPCWSTR strProfileXml, LPCWSTR strAllUserProfileSecurity,
                                  BOOL bOverwrite, PVOID pReserved, DWORD* pdwReasonCode);
// The stored document of the profile `strProfileName`; ERROR_NOT_FOUND when there is none.
// pdwFlags and pdwGrantedAccess may be null.
KRL_WLAN_API DWORD WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                                  LPCWSTR strProfileName, PVOID pReserved, LPWSTR* pstrProfileXml,
                                  DWORD* pdwFlags, DWORD* pdwGrantedAccess);
// The text of a reason code, cut to dwBufferSize units with its terminator;
// ERROR_INVALID_PARAMETER (and an empty text) for a code the service does not give.
KRL_WLAN_API DWORD WlanReasonCodeToString(DWORD dwReasonCode, DWORD dwBufferSize,
                                          WCHAR* pStringBuffer, PVOID pReserved);
// Asks the adapter's radio to scan. A directed scan (SSID or elements) is not supported.
KRL_WLAN_API DWORD WlanScan(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                            const DOT11_SSID* pDot11Ssid, const WLAN_RAW_DATA* pIeData,
                            PVOID pReserved);
KRL_WLAN_API void WlanFreeMemory(PVOID pMemory);

}  // extern "C"
