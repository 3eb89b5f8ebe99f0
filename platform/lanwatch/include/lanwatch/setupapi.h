// The device enumeration of the setup API and the configuration manager, the MS-DOS device names
// and the NDIS statistics query, over the Linux network interfaces of the process's namespace
// (interface ioctls, ethtool and sysfs), as the utility's wired-LAN check uses them.
//
// Each interface is a device of the network class. Its instance identifier tells what it is:
// "ROOT\NET\NAME" for interfaces made by software for the host (loopback, bridges, tunnels,
// dummies), "VETH\NAME" for a veth end and "NET\NAME" for any other; its MS-DOS device name is the
// identifier with "\" turned into "#" followed by "#{GUID_DEVINTERFACE_NET}", which CreateFileW
// opens as "\\.\" and that name. IOCTL_NDIS_QUERY_GLOBAL_STATS on it answers the medium
// (802.3 for Ethernet-type interfaces), the physical medium (wireless LAN for wireless ones) and
// the media connect status (the carrier).
#pragma once

#include "com/guid.h"
#include "lanwatch/wbem.h"
#include "win32/types.h"

using HDEVINFO = void*;
using DEVINST = DWORD;
using CONFIGRET = DWORD;

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DEVINST DevInst;
    ULONG_PTR Reserved;
};

constexpr DWORD DIGCF_PRESENT = 0x2;
constexpr CONFIGRET CR_SUCCESS = 0;
constexpr CONFIGRET CR_INVALID_POINTER = 3;
constexpr CONFIGRET CR_INVALID_DEVNODE = 5;
constexpr CONFIGRET CR_BUFFER_SMALL = 0x1A;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr ULONG DN_STARTED = 0x8;
constexpr size_t MAX_DEVICE_ID_LEN = 200;

inline constexpr GUID GUID_DEVCLASS_NET = MakeGuid("4D36E972-E325-11CE-BFC1-08002BE10318");
inline constexpr GUID GUID_DEVINTERFACE_NET = MakeGuid("CAC88484-7515-4C03-82E6-71A87ABAC361");

constexpr DWORD IOCTL_NDIS_QUERY_GLOBAL_STATS = 0x170002;
constexpr DWORD OID_GEN_MEDIA_IN_USE = 0x00010103;
constexpr DWORD OID_GEN_PHYSICAL_MEDIUM = 0x00010202;
constexpr DWORD OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;
constexpr DWORD NdisMedium802_3 = 0;
constexpr DWORD NdisPhysicalMediumUnspecified = 0;
constexpr DWORD NdisPhysicalMediumWirelessLan = 1;
constexpr DWORD NdisPhysicalMediumNative802_11 = 7;

// A snapshot of the network class's present devices (only the network class and DIGCF_PRESENT
// exist); INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER otherwise.
extern "C" KRL_LANWATCH_API HDEVINFO SetupDiGetClassDevsW(const GUID* class_guid,
                                                          LPCWSTR enumerator, void* parent,
                                                          DWORD flags);
// FALSE with ERROR_NO_MORE_ITEMS after the last device.
extern "C" KRL_LANWATCH_API BOOL SetupDiEnumDeviceInfo(HDEVINFO devices, DWORD index,
                                                       SP_DEVINFO_DATA* data);
extern "C" KRL_LANWATCH_API BOOL SetupDiDestroyDeviceInfoList(HDEVINFO devices);
extern "C" KRL_LANWATCH_API CONFIGRET CM_Get_Device_IDW(DEVINST device, LPWSTR buffer, ULONG length,
                                                        ULONG flags);
// CR_NO_SUCH_DEVNODE once the interface is gone; DN_STARTED while it is up.
extern "C" KRL_LANWATCH_API CONFIGRET CM_Get_DevNode_Status(ULONG* status, ULONG* problem,
                                                            DEVINST device, ULONG flags);
// With a null device: every MS-DOS device name, each ended by a zero, the list by another zero.
// Answers the units written, or 0 with ERROR_INSUFFICIENT_BUFFER or ERROR_FILE_NOT_FOUND.
extern "C" KRL_LANWATCH_API DWORD QueryDosDeviceW(LPCWSTR device, LPWSTR target, DWORD max);
