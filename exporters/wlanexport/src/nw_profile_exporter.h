// CKrlNwProfileExporter, the class KrlNwProfileExporter: the profile store on the native wireless
// service. Each object holds one client handle of the service, opened when it is made and closed
// when it goes. Apartment-threaded: an object is called on one thread; the trace state it sets is
// the module's (nw_trace.h).
#pragma once

#include <functional>

#include "com/object_base.h"
#include "profstore/krl_profile_store.h"

class CKrlNwProfileExporter final : public ComObject<CKrlNwProfileExporter, IKrlProfileStore2> {
public:
    // The pause between two searches for the adapter's interface; Sleep unless a test drives it.
    using Pause = std::function<void(DWORD milliseconds)>;

    // A new object with its service handle; E_FAIL and no object when the handle cannot be opened.
    static HRESULT Make(ComPtr<CKrlNwProfileExporter>& object, Pause pause = SleepPause);
    // The class factory's way of making one.
    static HRESULT CreateInstanceChecked(ComPtr<CKrlNwProfileExporter>& object) {
        return Make(object);
    }

    HRESULT GetBuildVersion(LONG* major, LONG* minor, LONG* build, LONG* privat) override;
    HRESULT SetTraceLevel(KrlTraceLevel traceLevel) override;
    HRESULT SetListener(IKrlProfileStoreListener* pListener) override;
    HRESULT CreateProfile(IKrlAdapter* pAdapter, IKrlAttrList* pCredential) override;
    HRESULT RefreshConnection() override;
    HRESULT GetStoreName(BSTR* pName) override;
    HRESULT IsControllingAdapter(IKrlAdapter* pAdapter, BOOL* bControlling) override;
    HRESULT GetCapabilities(IKrlAttrList** pCapabilities) override;
    HRESULT IsControllingAdapter2(IKrlAdapterInfo* pAdapterInfo, BOOL* bControlling) override;
    HRESULT CreateProfile2(IKrlAdapterInfo* pAdapterInfo, IKrlAttrList* pCredential) override;

    CKrlNwProfileExporter(HANDLE client, Pause pause);
    ~CKrlNwProfileExporter() override;

private:
    static void SleepPause(DWORD milliseconds);

    bool FindWlanInterface(IKrlAdapterInfo2* info, GUID& interface_guid);
    bool FindWlanInterfaceWithRetries(IKrlAdapterInfo2* info, GUID& interface_guid);
    HRESULT StoreProfile(const GUID& interface_guid, IKrlAttrList* credential);

    const HANDLE client_;  // the service's client handle
    const Pause pause_;
};
