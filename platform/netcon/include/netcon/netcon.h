// The network-connections manager as the setup API uses it to disable and re-enable an adapter's
// connection: the class CLSID_ConnectionManager (an in-process server, libnetcon.so) with
// INetConnectionManager, its enumerator and INetConnection. Only the members the setup API calls
// are declared.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"

inline constexpr CLSID CLSID_ConnectionManager = MakeGuid("BA126AD1-2166-11D1-B1D0-00805FC1270E");

enum NETCON_STATUS : DWORD {
    NCS_DISCONNECTED = 0,
    NCS_CONNECTING = 1,
    NCS_CONNECTED = 2,
    NCS_DISCONNECTING = 3,
    NCS_HARDWARE_NOT_PRESENT = 4,
    NCS_HARDWARE_DISABLED = 5,
    NCS_HARDWARE_MALFUNCTION = 6,
    NCS_MEDIA_DISCONNECTED = 7,
};

enum NETCON_MEDIATYPE : DWORD {
    NCM_NONE = 0,
    NCM_DIRECT = 1,
    NCM_ISDN = 2,
    NCM_LAN = 3,
};

enum NETCONMGR_ENUM_FLAGS : DWORD {
    NCME_DEFAULT = 0,
    NCME_HIDDEN = 1,
};

// GetProperties hands out the record and its two texts in memory that the caller frees with
// CoTaskMemFree, each text and then the record.
struct NETCON_PROPERTIES {
    GUID guidId;            // the adapter's GUID
    LPWSTR pszwName;        // the connection's name
    LPWSTR pszwDeviceName;  // the adapter's description
    NETCON_STATUS Status;
    NETCON_MEDIATYPE MediaType;
    DWORD dwCharacter;
    CLSID clsidThisObject;
    CLSID clsidUiObject;
};

struct INetConnection : IUnknown {
    // Enables the adapter's connection (the adapter arrives again); S_OK also when it is enabled.
    virtual HRESULT Connect() = 0;
    // Disables it (the adapter is removed from the driver); S_OK also when it is disabled.
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT GetProperties(NETCON_PROPERTIES** properties) = 0;

protected:
    ~INetConnection() = default;
};
KRL_DECLARE_INTERFACE(INetConnection, IUnknown, "C08956A1-1CD3-11D1-B1C5-00805FC1270E");

struct IEnumNetConnection : IUnknown {
    // Up to `count` connections, each with a reference; S_OK when `count` were handed out, else
    // S_FALSE. `fetched` may be null when `count` is 1.
    virtual HRESULT Next(ULONG count, INetConnection** connections, ULONG* fetched) = 0;

protected:
    ~IEnumNetConnection() = default;
};
KRL_DECLARE_INTERFACE(IEnumNetConnection, IUnknown, "C08956A0-1CD3-11D1-B1C5-00805FC1270E");

struct INetConnectionManager : IUnknown {
    // The connections as they are at the call, one per adapter of the simulated driver.
    virtual HRESULT EnumConnections(NETCONMGR_ENUM_FLAGS flags,
                                    IEnumNetConnection** connections) = 0;

protected:
    ~INetConnectionManager() = default;
};
KRL_DECLARE_INTERFACE(INetConnectionManager, IUnknown, "C08956A2-1CD3-11D1-B1C5-00805FC1270E");
