// CKrlMain, the object behind the creatable class KrlApi: the client's entry into the setup API.
// It creates and owns the registration-protocol root (ISupplicantMain) and the drvlink root
// (IImdMain), keeps the per-module trace levels, formats its trace lines and delivers them, with
// the two libraries' lines, to the client's IKrlApiListener, forwards adapter arrival and removal,
// and creates the other objects: adapter information enumerators, adapters, attribute lists, and
// through krl_engine_factory.h engines, supplicants and PINs.
//
// The first CKrlMain of the process becomes the process-wide trace target (trace_message.h)
// until it goes.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "drvlink/imd_main.h"
#include "pairapi/krl_interfaces.h"
#include "runtime/reader_writer_lock.h"
#include "trace_message.h"
#include "wscproto/ISupplicantMain.h"

class CKrlMain final : public ComObject<CKrlMain, IKrlApi>,
                       public IImdMainListener,
                       public ISupplicantMainListener,
                       public CKrlTraceTarget {
public:
    // How the registration-protocol root is made (CreateSupplicantMain; tests give their own).
    using SupplicantMainFactory = ISupplicantMain* (*)(DWORD requestedVersion);

    explicit CKrlMain(SupplicantMainFactory supplicantMainFactory = &CreateSupplicantMain);
    ~CKrlMain() override;

    // IKrlApi
    HRESULT SetTraceLevel(KrlModule Module, KrlTraceLevel traceLevel) override;
    HRESULT Initialize() override;
    HRESULT GetModuleVersion(KrlModule Module, LONG* pVersion) override;
    HRESULT GetModuleBuildVersion(KrlModule Module, LONG* major, LONG* minor, LONG* build,
                                  LONG* privat) override;
    HRESULT SetListener(IKrlApiListener* pListener) override;
    HRESULT EnumerateAdapters(IKrlAdapterInfoEnum** ppAdapterInfoEnum) override;
    HRESULT CreateAdapter(IKrlAdapterInfo* pAdapterInfo, IKrlAdapter** ppAdapter) override;
    HRESULT CreateUpnpDevice(BSTR uniqueDeviceName, VARIANT_BOOL initConnection,
                             IKrlUpnpDevice** ppUpnpDevice) override;
    HRESULT CreateAttrList(IKrlAttrList** ppAttrList) override;
    HRESULT CreateEngine(KrlEngineMode mode, IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                         IKrlEngine** ppEngine) override;
    HRESULT GeneratePin(BSTR* pPin) override;
    HRESULT CreateSupplicant(IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                             KrlSupplicantType supplicantType,
                             IKrlSupplicant** ppSupplicant) override;
    HRESULT SetFeatureValue(KrlFeatureType featureType, LONG value) override;
    HRESULT GetFeatureValue(KrlFeatureType featureType, LONG* pValue) override;

    // Class operations.
    HRESULT Shutdown();  // deprecated: traces and answers S_OK

    // IImdMainListener (drvlink's plug-and-play thread and its tracing threads).
    void OnImdMainEvent(unsigned event, const char16_t* adapterName) override;
    void OnImdMainTrace(const char16_t* line) override;
    // ISupplicantMainListener (any wscproto thread).
    void OnSupplicantMainTrace(const WCHAR* line) override;
    // CKrlTraceTarget: the formatter, for this object's own lines and the process-wide ones.
    bool Wants(int level) override;
    void Trace(int level, const WCHAR* format, va_list args) override;

private:
    void FinalRelease();
    void TraceLine(int level, const WCHAR* format, ...);  // this object's own lines
    // Composes the line and hands it to the listener, only when one is set.
    template <typename Compose>
    void Deliver(const Compose& compose);
    void FireApiEvent(KrlApiEvent event, const char16_t* text);
    HRESULT ConnectDriverLink();
    HRESULT CreateFirstAdapter(IKrlAdapter** adapter);
    HRESULT InitializeSupplicantMain();
    void TraceBanner();
    int ModuleLevel(KrlModule module);

    std::mutex levels_lock_;  // guards module_levels_ and api_level_
    std::map<KrlModule, int> module_levels_;
    std::atomic<int> api_level_{0};

    CPReaderWriterLock listener_lock_;  // guards listener_
    ComPtr<IKrlApiListener> listener_;

    const SupplicantMainFactory supplicant_main_factory_;
    // Guards the two roots and the banner flag; recursive, because a client may call back into
    // this object from a trace line that a root delivers while the lock is held.
    std::recursive_mutex roots_lock_;
    ComPtr<IImdMain> imd_main_;
    ComPtr<ISupplicantMain> supplicant_main_;
    bool supplicant_main_initialised_ = false;
    bool banner_traced_ = false;
    bool trace_target_ = false;  // this object registered itself as the process's trace target
};
