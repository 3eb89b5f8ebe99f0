// CWcTqzProfileExporter, the class WcTqzProfileExporter: the profile store on the client
// library's profiles. Each CreateProfile2 loads the library anew and releases its root before it
// returns. The trace level and the listener (held with a reference) are the object's own.
// Apartment-threaded: an object is called on one thread, and nothing in it is locked.
#pragma once

#include "clientcore/clientcore.h"
#include "com/object_base.h"
#include "profstore/krl_profile_store.h"

// The results of CreateProfile2.
constexpr HRESULT kTqzValidationFailed = static_cast<HRESULT>(0x80040A00u);
constexpr HRESULT kTqzConversionFailed = static_cast<HRESULT>(0x80040A01u);
constexpr HRESULT kTqzSetDataFailed = static_cast<HRESULT>(0x80040A04u);
constexpr HRESULT kTqzActivationFailed = static_cast<HRESULT>(0x80040A09u);
constexpr HRESULT kTqzLibraryFailed = static_cast<HRESULT>(0x80040A0Bu);

class CWcTqzProfileExporter final : public ComObject<CWcTqzProfileExporter, IKrlProfileStore2> {
public:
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

private:
    bool GetModuleBuildVersion(int (&parts)[4]);
    HRESULT StoreInLibrary(Clientcore* root, IKrlAdapterInfo2* info, IKrlAttrList* credential);
    HRESULT WriteProfile(WcProfileManager* profiles, const WcProfileData& record,
                         WcProfile** profile);
    HRESULT Activate(WcAdapterManager* adapters, IKrlAdapterInfo2* info, WcProfile* profile);
    void Trace(int level, const WCHAR* format, ...);

    int level_ = KrlTraceLevel_Off;
    ComPtr<IKrlProfileStoreListener> listener_;
};
