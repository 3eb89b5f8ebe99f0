// The profile store interfaces that wlanexport and cliexport implement: a store turns one
// network credential received by the setup API into a stored wireless profile. Custom
// interfaces derived from IUnknown, members in vtable order; every member returns HRESULT. The
// setup API's types used as parameters are those of pairapi/krl_interfaces.h (same layouts).
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"
#include "pairapi/krl_enums.h"
#include "pairapi/krl_interfaces.h"

// The client's callback for a store's trace lines.
struct IKrlProfileStoreListener : IUnknown {
    virtual HRESULT OnKrlProfileStoreTraceMessage(LONG threadID, BSTR bstrMessage) = 0;

protected:
    ~IKrlProfileStoreListener() = default;
};

struct IKrlProfileStore : IUnknown {
    virtual HRESULT GetBuildVersion(LONG* major, LONG* minor, LONG* build, LONG* privat) = 0;
    virtual HRESULT SetTraceLevel(KrlTraceLevel traceLevel) = 0;
    virtual HRESULT SetListener(IKrlProfileStoreListener* pListener) = 0;
    // pCredential: the nested list of one KrlAttr_Credential item.
    virtual HRESULT CreateProfile(IKrlAdapter* pAdapter, IKrlAttrList* pCredential) = 0;
    virtual HRESULT RefreshConnection() = 0;
    virtual HRESULT GetStoreName(BSTR* pName) = 0;
    // The answer is a whole BOOL: TRUE as -1, FALSE as 0.
    virtual HRESULT IsControllingAdapter(IKrlAdapter* pAdapter, BOOL* bControlling) = 0;
    virtual HRESULT GetCapabilities(IKrlAttrList** pCapabilities) = 0;  // [in, out]

protected:
    ~IKrlProfileStore() = default;
};

// The adapter named by its information (which must answer IKrlAdapterInfo2).
struct IKrlProfileStore2 : IKrlProfileStore {
    virtual HRESULT IsControllingAdapter2(IKrlAdapterInfo* pAdapterInfo, BOOL* bControlling) = 0;
    virtual HRESULT CreateProfile2(IKrlAdapterInfo* pAdapterInfo, IKrlAttrList* pCredential) = 0;

protected:
    ~IKrlProfileStore2() = default;
};

KRL_DECLARE_INTERFACE(IKrlProfileStoreListener, IUnknown, "3822E517-6A22-4B5F-A0E2-E892BF361304");
KRL_DECLARE_INTERFACE(IKrlProfileStore, IUnknown, "901F88BB-A207-4F3C-8505-480E78AD0DC4");
KRL_DECLARE_INTERFACE(IKrlProfileStore2, IKrlProfileStore, "D9F94088-0DDF-4D7A-A3E8-6DE18BFB42B1");
