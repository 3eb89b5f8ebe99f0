// WMI's notification queries on the NDIS status classes, as the utility uses them, over the Linux
// interfaces of the process's network namespace (rtnetlink). liblanwatch.so is the in-process
// server of CLSID_WbemLocator and CLSID_UnsecuredApartment (registered by its DllRegisterServer);
// the COM security calls are its plain exports.
//
// The interfaces hold the operations the utility calls, in this order; "ROOT\WMI" is the one
// namespace. The four classes MSNdis_StatusMediaConnect, MSNdis_StatusMediaDisconnect,
// MSNdis_NotifyAdapterArrival and MSNdis_NotifyAdapterRemoval are reported for Ethernet-type
// interfaces: carrier gained or lost, interface added or removed. A sink is called on the
// library's notification thread; CancelAsyncCall returns when no call of it runs or will run.
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"

#define KRL_LANWATCH_API __attribute__((visibility("default")))

constexpr HRESULT WBEM_S_NO_ERROR = 0;
constexpr HRESULT WBEM_E_FAILED = static_cast<HRESULT>(0x80041001u);
constexpr HRESULT WBEM_E_NOT_FOUND = static_cast<HRESULT>(0x80041002u);
constexpr HRESULT WBEM_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80041008u);
constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);
constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017u);
constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = static_cast<HRESULT>(0x80041018u);
constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);
constexpr LONG WBEM_FLAG_SEND_STATUS = 0x80;

// COM security values the utility passes.
constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD EOAC_NONE = 0;

struct IWbemContext;

struct IWbemClassObject : IUnknown {
    // The object in MOF text ("instance of CLASS\n{\n\tInstanceName = \"...\";\n\tActive = TRUE;\n};\n"),
    // freed by the caller with SysFreeString.
    virtual HRESULT GetObjectText(LONG flags, BSTR* text) = 0;

protected:
    ~IWbemClassObject() = default;
};
KRL_DECLARE_INTERFACE(IWbemClassObject, IUnknown, "DC12A681-737F-11CF-884D-00AA004B2E24");

struct IWbemObjectSink : IUnknown {
    virtual HRESULT Indicate(LONG count, IWbemClassObject** objects) = 0;
    virtual HRESULT SetStatus(LONG flags, HRESULT result, BSTR parameter,
                              IWbemClassObject* object) = 0;

protected:
    ~IWbemObjectSink() = default;
};
KRL_DECLARE_INTERFACE(IWbemObjectSink, IUnknown, "7C857801-7381-11CF-884D-00AA004B2E24");

struct IWbemServices : IUnknown {
    // WQL "SELECT * FROM CLASS" (blanks around it allowed) for one of the four classes.
    virtual HRESULT ExecNotificationQueryAsync(const BSTR language, const BSTR query, LONG flags,
                                               IWbemContext* context, IWbemObjectSink* sink) = 0;
    virtual HRESULT CancelAsyncCall(IWbemObjectSink* sink) = 0;

protected:
    ~IWbemServices() = default;
};
KRL_DECLARE_INTERFACE(IWbemServices, IUnknown, "9556DC99-828C-11CF-A37E-00AA003240C7");

struct IWbemLocator : IUnknown {
    virtual HRESULT ConnectServer(const BSTR network_resource, const BSTR user, const BSTR password,
                                  const BSTR locale, LONG security_flags, const BSTR authority,
                                  IWbemContext* context, IWbemServices** services) = 0;

protected:
    ~IWbemLocator() = default;
};
KRL_DECLARE_INTERFACE(IWbemLocator, IUnknown, "DC12A687-737F-11CF-884D-00AA004B2E24");

struct IUnsecuredApartment : IUnknown {
    // A stub that forwards to `object` and holds a reference on it.
    virtual HRESULT CreateObjectStub(IUnknown* object, IUnknown** stub) = 0;

protected:
    ~IUnsecuredApartment() = default;
};
KRL_DECLARE_INTERFACE(IUnsecuredApartment, IUnknown, "1CFABA8C-1523-11D1-AD79-00C04FD8FDFF");

inline constexpr CLSID CLSID_WbemLocator = MakeGuid("4590F811-1D3A-11D0-891F-00AA004B2E24");
inline constexpr CLSID CLSID_UnsecuredApartment = MakeGuid("49BD2028-1523-11D1-AD79-00C04FD8FDFF");

// Once per process (RPC_E_TOO_LATE after that); the values are checked and recorded.
extern "C" KRL_LANWATCH_API HRESULT CoInitializeSecurity(void* descriptor, LONG services,
                                                         void* authentication_services,
                                                         void* reserved1, DWORD authn_level,
                                                         DWORD imp_level, void* auth_list,
                                                         DWORD capabilities, void* reserved3);
// Accepted for the library's proxies; E_INVALIDARG for another object.
extern "C" KRL_LANWATCH_API HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authn_service,
                                                      DWORD authz_service, OLECHAR* server_name,
                                                      DWORD authn_level, DWORD imp_level,
                                                      void* auth_info, DWORD capabilities);
