/*
 * Gives a client its entry object, which brings up two library roots and hands out the objects
 * built on them. Initialize creates the protocol root first, traces the version banner once and
 * then connects the driver root; EnumerateAdapters connects the driver root too if it is still
 * absent. Enumerating adapters and creating adapters or supplicants work on a root pointer copied
 * under roots_lock_, after the lock is released. Lines and events from this object and both
 * libraries meet at one listener, called under a read lock. The IKrlApi methods turn exceptions
 * into an HRESULT, while the library callbacks swallow them.
 */
#include "krl_main.h"

#include <iterator>

#include "krl_adapter.h"
#include "krl_adapter_info.h"
#include "krl_adapter_info_enum.h"
#include "krl_attr_list.h"
#include "krl_engine_factory.h"
#include "krl_upnp_device.h"
#include "legacy_associate_feature.h"
#include "runtime/version_helpers.h"
#include "vista_or_later.h"
#include "win32/exception_result.h"
#include "win32/module.h"
#include "win32/text.h"
#include "win32/thread.h"
#include "win32/version.h"

namespace {

constexpr LONG kKrlApiVersion = 0x20000;
constexpr unsigned kLibraryVersion = 0x1001;
constexpr size_t kTraceLineUnits = 4096;  // the longest line; longer ones are cut
constexpr DWORD kModulePathUnits = 1024;

// The index is the numeric KrlSupplicantType, so the order here must follow the values of that
// enumeration.
constexpr const char16_t* kSupplicantTypeNames[] = {
    u"KrlSuppType_None",
    u"KrlSuppType_Enrollee",
    u"KrlSuppType_Registrar_ExternalRegistrar",
    u"KrlSuppType_Registrar_GetApCredentials",
    u"KrlSuppType_Registrar_GetApCredentialsAutoConfigure",
    u"KrlSuppType_Registrar_SetApCredentials",
};

// drvlink takes trace levels 1 to 5; anything else switches its tracing off.
int ImdLevel(int level) {
    return level >= 1 && level <= 5 ? level : 0;
}

// Lets a caller of GetModuleBuildVersion pass null for a part it does not want.
void SetOut(LONG* out, LONG value) {
    if (out)
        *out = value;
}

}  // namespace

CKrlMain::CKrlMain(SupplicantMainFactory supplicantMainFactory)
    : supplicant_main_factory_(supplicantMainFactory) {
    // The result records whether this object won the process-wide registration, which decides if
    // the destructor has one to take back.
    trace_target_ = RegisterKrlTraceTarget(this);
}

CKrlMain::~CKrlMain() {
    // The roots go while listener_ and the trace registration still exist, so lines caused by
    // their shutdown can still reach the client.
    FinalRelease();
    // Only the object that became the trace target may clear it: another one's departure must
    // not leave the process without its target.
    if (trace_target_)
        UnregisterKrlTraceTarget(this);
}

// Takes both roots down under one hold of roots_lock_ and resets the flags that describe them. An
// absent root is skipped, so an object that was never initialised passes through unharmed.
void CKrlMain::FinalRelease() {
    TraceLine(3, u"KrlMain::FinalRelease()\n");
    std::lock_guard guard(roots_lock_);
    if (supplicant_main_) {
        supplicant_main_->UnInitialize();
        supplicant_main_.Reset();
        supplicant_main_initialised_ = false;
    }
    if (imd_main_) {
        // This object stays registered until UnInitialize has returned, so that what the driver
        // root reports while it stops can still be delivered.
        imd_main_->UnInitialize();
        imd_main_->UnregisterListener(this);
        imd_main_.Reset();
    }
    banner_traced_ = false;
}

HRESULT CKrlMain::Shutdown() {
    TraceLine(3, u"KrlMain::Shutdown has been deprecated\n");
    return S_OK;
}

// ---- Trace ----

bool CKrlMain::Wants(int level) {
    // The atomic level is tested first, so a line that is too detailed costs no lock.
    if (level > api_level_.load())
        return false;
    CReadLockGuard guard(&listener_lock_, INFINITE);
    return static_cast<bool>(listener_);
}

// A line that cannot be composed or delivered is dropped: destructors and error paths trace.
void CKrlMain::Trace(int level, const WCHAR* format, va_list args) try {
    // The initial api_level_ of 0 lets the level 0 banner through and drops even errors, which are
    // level 1, until the client raises the level of KrlModule_Main.
    if (level > api_level_.load())
        return;
    // Level 0 lines go out bare, level 1 is marked as an error and the rest get the plain prefix.
    const WCHAR* prefix = level == 0 ? nullptr : level == 1 ? u"KRLAPI: ERROR: " : u"KRLAPI: ";
    Deliver([&] {
        return FormatTraceLine(kTraceLineUnits, ExactFill::Fits, prefix, format, args).text;
    });
} catch (...) {
}

void CKrlMain::TraceLine(int level, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    // Trace lets no exception out, so va_end below is reached even when the line cannot be
    // composed.
    Trace(level, format, args);
    va_end(args);
}

// The listener is called with the read lock held. SetListener needs the write lock, so it cannot
// drop the reference in the middle of a call.
template <typename Compose>
void CKrlMain::Deliver(const Compose& compose) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    if (!listener_)
        return;
    ComBstr message(compose().c_str());
    listener_->OnKrlApiTraceMessage(static_cast<LONG>(GetCurrentThreadId()), message.Get());
}

// The level test in Trace does not apply to library lines: the driver library got its own levels
// in ConnectDriverLink. Exceptions end here because the caller is a library thread.
void CKrlMain::OnImdMainTrace(const char16_t* line) try {
    Deliver([&] { return FormatWide(u"KRIMD_Main: %s", line); });
} catch (...) {
}

void CKrlMain::OnSupplicantMainTrace(const WCHAR* line) try {
    Deliver([&] { return FormatWide(u"WSCPROTO: %s", line); });
} catch (...) {
}

// ---- Events ----

void CKrlMain::FireApiEvent(KrlApiEvent event, const char16_t* text) {
    CReadLockGuard guard(&listener_lock_, INFINITE);
    if (!listener_)
        return;
    // A null text reaches the listener as an empty string.
    ComBstr copy(text ? text : u"");
    listener_->OnKrlApiEvent(event, copy.Get());
}

// Adapter arrival and removal become API events under this API's own codes. Events 2 and 3 are
// dropped silently, and any other value leaves just a trace line. A null name is replaced first
// because it goes into a %s.
void CKrlMain::OnImdMainEvent(unsigned event, const char16_t* adapterName) try {
    const char16_t* name = adapterName ? adapterName : u"";
    switch (event) {
    case ImdPnpEvt_AdapterRemoved:
        TraceMessage(3, u"Gavex Event Adapter Removed: %s\n", name);
        FireApiEvent(KrlApiEvt_AdapterRemoved, name);
        break;
    case ImdPnpEvt_AdapterAdded:
        TraceMessage(3, u"Gavex Event Adapter Added: %s\n", name);
        FireApiEvent(KrlApiEvt_AdapterAdded, name);
        break;
    case 2:
    case 3:
        break;
    default:
        TraceLine(2, u"Unknown Drvlink Event Received: %i\n", static_cast<int>(event));
        break;
    }
} catch (...) {
}

// ---- IKrlApi ----

HRESULT CKrlMain::SetTraceLevel(KrlModule Module, KrlTraceLevel traceLevel) try {
    std::lock_guard guard(levels_lock_);
    // For a library module the level is only stored here and is read when that library's root is
    // set up, so it must be set before then to count. The main module's level is mirrored in
    // api_level_ and takes effect at once.
    module_levels_[Module] = traceLevel;
    if (Module == KrlModule_Main)
        api_level_ = traceLevel;
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

int CKrlMain::ModuleLevel(KrlModule module) {
    // A module whose level was never set counts as level 0.
    std::lock_guard guard(levels_lock_);
    const auto found = module_levels_.find(module);
    return found == module_levels_.end() ? 0 : found->second;
}

// The caller holds roots_lock_. Creation and initialisation are tracked apart, by the pointer and
// by the flag, so a call after both have succeeded changes nothing.
HRESULT CKrlMain::InitializeSupplicantMain() {
    if (!supplicant_main_) {
        supplicant_main_ =
            ComPtr<ISupplicantMain>::Adopt(supplicant_main_factory_(kLibraryVersion));
        if (!supplicant_main_) {
            TraceLine(1, u"CreateSupplicantMain() failed ...\n");
            return KrlError_Failure;
        }
    }
    // A root whose Initialize failed stays, and is initialised again on the next call rather
    // than taken for a working one.
    if (!supplicant_main_initialised_) {
        // Listener and level go in before Initialize so that they are in place for whatever it
        // traces.
        supplicant_main_->SetListener(this);
        supplicant_main_->SetTraceLevel(ModuleLevel(KrlModule_Supplicant));
        if (supplicant_main_->Initialize() != 0) {
            TraceLine(1, u"Main Supplicant can not be initialized ...\n");
            return KrlError_Failure;
        }
        supplicant_main_initialised_ = true;
    }
    return S_OK;
}

// Uses supplicant_main_ without a null check, so it may run only after InitializeSupplicantMain
// has succeeded, with roots_lock_ held. The flag set at the end keeps repeated Initialize calls
// from tracing the banner again until FinalRelease clears it.
void CKrlMain::TraceBanner() {
    OSVERSIONINFOEXW version{};
    // GetVersionExW tells the extended structure from the plain one by this size, so it must be
    // set before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
    TraceLine(0, u"OS: %s, Pf:%i, Ver:%i.%i.%i, Sp:%i.%i\n", GetOsName(),
              static_cast<int>(version.dwPlatformId), static_cast<int>(version.dwMajorVersion),
              static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber),
              static_cast<int>(version.wServicePackMajor),
              static_cast<int>(version.wServicePackMinor));

    LONG api_version = 0;
    LONG major = 0, minor = 0, build = 0, privat = 0;
    GetModuleVersion(KrlModule_Main, &api_version);
    GetModuleBuildVersion(KrlModule_Main, &major, &minor, &build, &privat);
    TraceLine(0, u"KrApi Version: %X, Build Version: %i.%i.%i.%i\n", api_version, major, minor,
              build, privat);

    INT parts[4] = {};
    supplicant_main_->GetBuildVersion(&parts[0], &parts[1], &parts[2], &parts[3]);
    TraceLine(0, u"KrSupplicant Version: %X, Build Version: %i.%i.%i.%i\n",
              supplicant_main_->GetVersion(), parts[0], parts[1], parts[2], parts[3]);
    banner_traced_ = true;
}

HRESULT CKrlMain::Initialize() try {
    TraceLine(3, u"KrlMain::Initialize()\n");
    std::lock_guard guard(roots_lock_);
    const HRESULT supplicant = InitializeSupplicantMain();
    if (FAILED(supplicant))
        return supplicant;
    if (!banner_traced_)
        TraceBanner();
    // A driver failure is reported but leaves the protocol root in place, and the next Initialize
    // then retries just the driver link.
    return SUCCEEDED(ConnectDriverLink()) ? S_OK : KrlError_ImdInitializeFailed;
} catch (...) {
    return CurrentExceptionResult();
}

// The caller holds roots_lock_. The new root stays in a local until its Initialize succeeds, so a
// non-null imd_main_ means an initialised root, and a failed attempt leaves nothing behind that
// would block another one.
HRESULT CKrlMain::ConnectDriverLink() {
    if (imd_main_)
        return S_OK;
    ComPtr<IImdMain> root = ComPtr<IImdMain>::Adopt(CreateImdMain(kLibraryVersion));
    if (!root) {
        TraceLine(2, u"Unable to Create KRIMDMain\n");
        return E_FAIL;
    }
    root->SetTraceLevel(ImdLevel(ModuleLevel(KrlModule_Drvlink)),
                        ImdLevel(ModuleLevel(KrlModule_IMD)));
    // Registered before Initialize so that what the root reports during it can be delivered; the
    // failure path below has to undo this.
    root->RegisterListener(this);
    if (!root->Initialize(IsVistaOrLater() ? u"ZUZORERI" : u"DRVLINK", true)) {
        TraceLine(2, u"Unable to Initialize KRIMDMain\n");
        root->UnregisterListener(this);
        return E_FAIL;
    }
    if (api_level_.load() >= 1) {
        int parts[4] = {};
        root->GetBuildVersion(&parts[0], &parts[1], &parts[2], &parts[3]);
        TraceLine(3, u"KrGavex Version: %X, Build Version: %i.%i.%i.%i\n", root->GetVersion(),
                  parts[0], parts[1], parts[2], parts[3]);
    }
    imd_main_ = std::move(root);
    return S_OK;
}

// A null pVersion is accepted and nothing is done. The answer is 0 for a module other than the two
// handled here, and for the driver library while it is not connected.
HRESULT CKrlMain::GetModuleVersion(KrlModule Module, LONG* pVersion) try {
    if (!pVersion)
        return S_OK;
    *pVersion = 0;
    if (Module == KrlModule_Main) {
        *pVersion = kKrlApiVersion;
    } else if (Module == KrlModule_Drvlink) {
        std::lock_guard guard(roots_lock_);
        if (imd_main_)
            *pVersion = imd_main_->GetVersion();
    }
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::GetModuleBuildVersion(KrlModule Module, LONG* major, LONG* minor, LONG* build,
                                        LONG* privat) try {
    int parts[4] = {};
    if (Module == KrlModule_Main) {
        WCHAR path[kModulePathUnits] = {};
        const DWORD length = GetModuleFileNameW(KrlThisModule(), path, kModulePathUnits);
        // GetModuleFileNameW returns the buffer size when it had to cut the path, so a length of
        // 1024 is treated like a failure and the parts stay 0.
        if (length > 0 && length < kModulePathUnits) {
            GetFileBuildVersion(path, &parts[0], &parts[1], &parts[2], &parts[3]);
        }
    } else if (Module == KrlModule_Drvlink) {
        std::lock_guard guard(roots_lock_);
        if (imd_main_)
            imd_main_->GetBuildVersion(&parts[0], &parts[1], &parts[2], &parts[3]);
    }
    SetOut(major, parts[0]);
    SetOut(minor, parts[1]);
    SetOut(build, parts[2]);
    SetOut(privat, parts[3]);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// A listener is accepted only while none is set: to replace one, pass null first and then the new
// one. The write lock waits for callbacks in progress, so the old listener is not released under
// them.
HRESULT CKrlMain::SetListener(IKrlApiListener* pListener) try {
    CWriteLockGuard guard(&listener_lock_, INFINITE);
    if (listener_ && pListener)
        return KrlError_Failure;
    listener_ = ComPtr<IKrlApiListener>(pListener);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::EnumerateAdapters(IKrlAdapterInfoEnum** ppAdapterInfoEnum) try {
    if (!ppAdapterInfoEnum)
        return E_POINTER;
    *ppAdapterInfoEnum = nullptr;
    ComPtr<CKrlAdapterInfoEnum> infos = CKrlAdapterInfoEnum::Create();
    if (!infos)
        return KrlError_Failure;
    ComPtr<IImdMain> root;
    {
        std::lock_guard guard(roots_lock_);
        ConnectDriverLink();  // without a driver the enumeration is empty
        // The copy holds its own reference, so the root object stays alive and the enumeration
        // below runs without roots_lock_.
        root = imd_main_;
    }
    if (root) {
        ComPtr<IAdapterInfoIter> records = ComPtr<IAdapterInfoIter>::Adopt(root->EnumAdapters());
        while (records) {
            ComPtr<IAdapterInfo> record = ComPtr<IAdapterInfo>::Adopt(records->Next());
            if (!record)
                break;
            // Other device types are left out. A record whose wrapper cannot be created is also
            // skipped, without ending the enumeration.
            if (record->GetDeviceType() != ImdDeviceType_WiFi)
                continue;
            ComPtr<CKrlAdapterInfo> info = CKrlAdapterInfo::Create();
            if (!info)
                continue;
            info->Attach(record.Get());
            infos->Add(info.Get());
        }
    }
    // Ordering waits until the list is complete, because CreateFirstAdapter takes whatever comes
    // first as the default.
    infos->PrioritizeAdapters();
    LONG count = 0;
    infos->GetCount(&count);
    TraceLine(3, u"Count adapters enumerated: %i\n", count);
    // QueryInterface adds the caller's reference before infos gives up its own on return.
    return infos->QueryInterface(IidOf<IKrlAdapterInfoEnum>,
                                 reinterpret_cast<void**>(ppAdapterInfoEnum));
} catch (...) {
    return CurrentExceptionResult();
}

// Picks the adapter for a CreateAdapter call that names none: it enumerates, takes the first entry
// in priority order and goes back through CreateAdapter with it.
HRESULT CKrlMain::CreateFirstAdapter(IKrlAdapter** adapter) {
    TraceLine(3, u"Creating First Adapter\n");
    ComPtr<IKrlAdapterInfoEnum> infos;
    HRESULT result = EnumerateAdapters(infos.Put());
    if (FAILED(result))
        return result;
    ComPtr<IKrlAdapterInfo> first;
    result = infos->GetNext(first.Put());
    if (FAILED(result))
        return result;
    return CreateAdapter(first.Get(), adapter);
}

HRESULT CKrlMain::CreateAdapter(IKrlAdapterInfo* pAdapterInfo, IKrlAdapter** ppAdapter) try {
    if (!ppAdapter)
        return E_POINTER;
    *ppAdapter = nullptr;
    if (!pAdapterInfo)
        return CreateFirstAdapter(ppAdapter);
    ComBstr description;
    // The result goes unchecked because the description serves only the trace line.
    pAdapterInfo->get_Description(description.Put());
    TraceLine(3, u"Creating adapter: %s\n", std::u16string(description.View()).c_str());
    ComPtr<IImdMain> root;
    {
        std::lock_guard guard(roots_lock_);
        // This path does not connect the driver itself: root is null unless Initialize or
        // EnumerateAdapters has connected it before.
        root = imd_main_;
    }
    return CreateKrlAdapter(root.Get(), pAdapterInfo, ppAdapter);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::CreateUpnpDevice(BSTR uniqueDeviceName, VARIANT_BOOL initConnection,
                                   IKrlUpnpDevice** ppUpnpDevice) try {
    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE and not with 1.
    return CreateKrlUpnpDevice(uniqueDeviceName, initConnection != VARIANT_FALSE, ppUpnpDevice);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::CreateAttrList(IKrlAttrList** ppAttrList) try {
    return CreateKrlAttrList(ppAttrList);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::CreateEngine(KrlEngineMode mode, IKrlAdapter* pAdapter,
                               IKrlUpnpDevice* pUpnpDevice, IKrlEngine** ppEngine) try {
    if (!ppEngine)
        return E_POINTER;
    *ppEngine = nullptr;
    // Each mode is checked for the transport it needs before an engine is created. Joining by push
    // button or PIN needs an adapter even if a UPnP device is given, the external registrar needs
    // a UPnP device, and the remaining modes take either. A passed check breaks out to the
    // creation below.
    switch (mode) {
    case KrlEngMode_JoinNetworkPushbutton:
    case KrlEngMode_JoinNetworkPin:
        if (pAdapter)
            break;
        TraceLine(1, u"Engine mode requires a KrlAdapter\n");
        return E_INVALIDARG;
    case KrlEngMode_RunExternalRegistrar:
        if (pUpnpDevice)
            break;
        TraceLine(1, u"Engine mode requires a KrlUpnpDevice\n");
        return E_INVALIDARG;
    case KrlEngMode_JoinNetworkApPin:
    case KrlEngMode_DiscoverAp:
    case KrlEngMode_ConfigureAp:
        if (pAdapter || pUpnpDevice)
            break;
        TraceLine(1, u"Engine mode requires a KrlAdapter or KrlUpnpDevice\n");
        return E_INVALIDARG;
    default:
        TraceLine(1, u"Invalid Engine mode:%i\n", static_cast<int>(mode));
        return E_INVALIDARG;
    }
    return CreateKrlEngine(mode, pAdapter, pUpnpDevice, this, ppEngine);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::GeneratePin(BSTR* pPin) try {
    if (!pPin)
        return E_POINTER;
    *pPin = nullptr;
    return GenerateKrlPin(pPin);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::CreateSupplicant(IKrlAdapter* pAdapter, IKrlUpnpDevice* pUpnpDevice,
                                   KrlSupplicantType supplicantType,
                                   IKrlSupplicant** ppSupplicant) try {
    if (!ppSupplicant)
        return E_POINTER;
    *ppSupplicant = nullptr;
    // Only types inside the table are named: a negative type must not index before it.
    if (supplicantType >= 0 &&
        static_cast<size_t>(supplicantType) < std::size(kSupplicantTypeNames)) {
        TraceLine(3, u"Creating Supplicant Type: %s\n", kSupplicantTypeNames[supplicantType]);
    }
    ComPtr<ISupplicantMain> root;
    {
        std::lock_guard guard(roots_lock_);
        // The copy keeps the root alive while the supplicant is created outside the lock. It is
        // null if no root has been created yet.
        root = supplicant_main_;
    }
    if (supplicantType == KrlSuppType_Enrollee) {
        // An enrollee works through an adapter, so a UPnP device passed with this type is ignored.
        // A registrar, below, can use either.
        if (!pAdapter)
            return E_INVALIDARG;
        return CreateKrlEnrollee(root.Get(), pAdapter, ppSupplicant);
    }
    if (!pAdapter && !pUpnpDevice)
        return E_INVALIDARG;
    return CreateKrlRegistrar(root.Get(), pAdapter, pUpnpDevice, supplicantType, ppSupplicant);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::SetFeatureValue(KrlFeatureType featureType, LONG value) try {
    if (featureType != KrlFeatureType_LegacyAssociate)
        return E_FAIL;
    // The value is reduced to on or off: 5 switches the feature on just as 1 does, and
    // GetFeatureValue answers 1 or 0.
    SetLegacyAssociateFeature(value != 0);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlMain::GetFeatureValue(KrlFeatureType featureType, LONG* pValue) try {
    // The output is zeroed before the type is checked, so an unsupported feature yields 0 together
    // with E_FAIL.
    if (!pValue)
        return E_POINTER;
    *pValue = 0;
    if (featureType != KrlFeatureType_LegacyAssociate)
        return E_FAIL;
    *pValue = LegacyAssociateFeature() ? 1 : 0;
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}
