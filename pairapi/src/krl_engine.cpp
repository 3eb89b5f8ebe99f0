/*
 * Runs one engine task at a time on a thread of its own, fed by an event queue. Client calls,
 * timers and supplicant callbacks post numbered events; Run lets HandleTopLevel switch modes and
 * passes other events to the current mode object. Init must succeed before Start, since it creates
 * the thread. Separate locks guard the supplicant state, the listener and the client's values. The
 * thread holds a reference of its own, and Release ends it once that is the only one left.
 */
#include "krl_engine.h"

#include "eng_fsm_eap.h"
#include "krl_adapter.h"
#include "krl_attr_items.h"
#include "krl_credential_list.h"
#include "krl_engine_factory.h"
#include "krl_pin.h"
#include "krl_supplicant.h"
#include "trace_message.h"
#include "win32/com_apartment.h"
#include "win32/exception_result.h"
#include "win32/thread.h"

namespace {

// Gives null for a null supplicant, so callers can pass the result of Supplicant() without a test.
ComPtr<IKrlAttrList> CredentialsOf(IKrlSupplicant2* supplicant) {
    ComPtr<IKrlAttrList> credentials;
    if (supplicant)
        supplicant->GetProtocolCredentials(credentials.Put());
    return credentials;
}

// How deep the calling thread is inside engine events (client events and supplicant events):
// a release there must not wait for the engine thread.
thread_local int t_event_depth = 0;

class CEventScope {
public:
    // This is a depth and not a flag because scopes nest: a supplicant event that fires a client
    // event counts 2, and leaving the inner one must not look like leaving both.
    CEventScope() { ++t_event_depth; }
    ~CEventScope() { --t_event_depth; }
};

const char16_t* EventName(int event) {
    // Indexed by event number, so the names must stay in the order of KrlEngineEventId.
    static constexpr const char16_t* kNames[kEngineEventCount] = {
        u"TEvt_None",
        u"TEvt_Exit",
        u"TEvt_TerminateRunMode",
        u"TEvt_SelectRunMode",
        u"TEvt_RestartRunMode",
        u"MAX_TOPLEVEL_EVENT",
        u"SEvt_Init",
        u"SEvt_Start",
        u"SEvt_GetScanlist",
        u"SEvt_Associated",
        u"SEvt_ProtocolSuccess",
        u"SEvt_ProtocolFailure",
        u"SEvt_ApProtocolTimeOut",
        u"SEvt_PinEntered",
        u"SEvt_AssociateTimeout",
        u"SEvt_Disassociated",
        u"SEvt_PushbuttonTimeout",
        u"SEvt_AssociateTimeout2",
        u"SEvt_ProtocolTimeout",
        u"SEvt_ProtocolWillSucceed",
    };
    // Numbers outside the table, negative ones included, trace as "?".
    return event >= 0 && event < kEngineEventCount ? kNames[event] : u"?";
}

// The supplicant type a mode's runs use; KrlSuppType_None for modes without one.
KrlSupplicantType SupplicantTypeFor(KrlEngineMode mode) {
    switch (mode) {
    case KrlEngMode_JoinNetworkPushbutton:
    case KrlEngMode_JoinNetworkPin:
        return KrlSuppType_Enrollee;
    case KrlEngMode_JoinNetworkApPin:
        return KrlSuppType_Registrar_GetApCredentialsAutoConfigure;
    case KrlEngMode_DiscoverAp:
        return KrlSuppType_Registrar_GetApCredentials;
    case KrlEngMode_ConfigureAp:
        return KrlSuppType_Registrar_SetApCredentials;
    case KrlEngMode_RunExternalRegistrar:
        return KrlSuppType_Registrar_ExternalRegistrar;
    default:
        return KrlSuppType_None;
    }
}

// Each message type has two neighbouring slots: KrlMsgType_M1 gives 0 for plain and 1 for
// encrypted attributes, the next type 2 and 3. A type below KrlMsgType_M1 would wrap to a huge
// index, so callers must check the range first.
size_t ExtraIndex(int type, bool encrypted) {
    return 2 * static_cast<size_t>(type - KrlMsgType_M1) + (encrypted ? 1 : 0);
}

// The returned pointer takes its reference before the guard unlocks, so another thread replacing
// the value cannot free the object in between.
template <class T>
ComPtr<T> Copy(std::mutex& lock, const ComPtr<T>& value) {
    std::lock_guard guard(lock);
    return value;
}

HRESULT HandOut(ComPtr<IKrlAttrList> list, IKrlAttrList** out) {
    *out = list.Detach();
    return S_OK;
}

}  // namespace

CKrlEngine::CKrlEngine() = default;

CKrlEngine::~CKrlEngine() {
    {
        std::lock_guard lock(supplicant_lock_);
        supplicant_.Reset();
        protocol_ap_.Reset();
        for (ComPtr<IKrlAttrList>& extra : extras_)
            extra.Reset();
    }
    upnp_device_.Reset();
    adapter_.Reset();
    {
        std::lock_guard lock(listener_lock_);
        listener_.Reset();
    }
    TraceMessage(4, u"~KrlEngine completed\n");
    // The API object goes last, after the supplicant and adapter that it may have created.
    api_.Reset();
}

// Ends the engine when the count drops to the thread's own reference. With two client references
// and the thread's, the first release returns 2 as usual; the second leaves 1 and starts the
// shutdown, and 0 is reported to the client.
ULONG CKrlEngine::Release() {
    const ULONG left = Base::Release();
    if (left != 1 || !thread_started_)
        return left;
    // Only the engine thread's own reference is left: nobody else can reach the engine now.
    const bool inside_event = t_event_depth > 0 || GetCurrentThreadId() == thread_.ThreadId();
    // Must be set before Shutdown posts the exit event, because Run reads it after leaving its
    // loop to decide who frees the engine.
    thread_frees_engine_ = inside_event;
    Shutdown();
    // Waiting here could block for good, for instance when this is the engine thread itself.
    // EndEngineThread does the remaining work instead.
    if (inside_event)
        return 0;
    // The thread must be gone before its timers and queue are torn down. The queue is cleared
    // after the timers stop, so no late timer event stays in it, and the last reference goes at
    // the end.
    thread_.Wait(INFINITE);
    timers_.Stop();
    queue_.Clear();
    Base::Release();
    return 0;
}

HRESULT CKrlEngine::Init(KrlEngineMode mode, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                         IKrlApi* api) {
    adapter_ = ComPtr<IKrlAdapter>(adapter);
    upnp_device_ = ComPtr<IKrlUpnpDevice>(upnpDevice);
    api_ = ComPtr<IKrlApi>(api);
    initial_mode_ = mode;
    if (!timers_.Start())
        return E_FAIL;
    // Taken before the thread starts, so the engine is kept alive from the thread's first
    // instruction; a failed start gives it back.
    Base::AddRef();  // the engine thread's own reference
    if (!thread_.Start(static_cast<IRunnable*>(this))) {
        Base::Release();
        return E_FAIL;
    }
    // Release treats a count of 1 as the thread's reference only with this set; after a failed
    // Init it is an ordinary count.
    thread_started_ = true;
    return S_OK;
}

HRESULT CKrlEngine::Shutdown() {
    // Only asks the thread to end; Release does the waiting where that is possible.
    PostEvent(TEvt_Exit, 0);
    return S_OK;
}

DWORD CKrlEngine::Run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    TraceMessage(4, u"KrlEngine thread starting\n");
    KrlEngineEvent event{};
    for (;;) {
        queue_.Wait(event, INFINITE);
        TraceMessage(4, u"KrlEngine handling Event: %s, EvtData:%i\n", EventName(event.first),
                     event.data);
        if (event.first == TEvt_Exit)
            break;
        // Mode changes are tried first, so a mode never sees them. Without a mode other events end
        // up unhandled, such as SEvt_PinEntered when the client sets a PIN before Start.
        const bool handled = HandleTopLevel(event) || (mode_ && mode_->OnEvent(event));
        if (!handled) {
            TraceMessage(1, u"KrlEngineEvent Unhandled event: %s\n", EventName(event.first));
        }
    }
    // The current mode is stopped on this thread, while COM is still initialised, as modes are
    // called on the engine thread only.
    SelectRunMode(KrlEngMode_None);
    TraceMessage(4, u"KrlEngine thread exiting\n");
    CoUninitialize();
    if (thread_frees_engine_)
        EndEngineThread();
    return 0;
}

// The last act of an engine thread whose engine was released from inside one of its events:
// nothing of the engine may be touched afterwards.
void CKrlEngine::EndEngineThread() {
    timers_.Stop();
    queue_.Clear();
    // Drops the last reference and so destroys the engine; Base is named to avoid running the
    // shutdown in CKrlEngine::Release again.
    Base::Release();
}

bool CKrlEngine::HandleTopLevel(const KrlEngineEvent& event) {
    if (event.first != TEvt_SelectRunMode && event.first != TEvt_RestartRunMode)
        return false;
    // Fired for every mode selection, including the switch to KrlEngMode_None that Stop asks for.
    FireEvent(KrlEngEvt_Initializing, 0, nullptr);
    // A selection carries its mode in the event data; a restart has none and repeats the current
    // mode.
    const KrlEngineMode mode =
        event.first == TEvt_SelectRunMode ? static_cast<KrlEngineMode>(event.data) : current_mode_;
    const HRESULT selected = SelectRunMode(mode);
    if (selected >= 0)
        return true;
    // Clients get the specific cause first and then the general failure. With no adapter to be
    // found that is KrlEngEvt_FailedDeviceInitialize followed by KrlEngEvt_ProtocolFailed. The
    // event still counts as handled.
    FireEvent(selected == KrlError_DeviceInitialize ? KrlEngEvt_FailedDeviceInitialize
                                                    : KrlEngEvt_FailedInitialize,
              0, nullptr);
    FireEvent(KrlEngEvt_ProtocolFailed, 0, nullptr);
    return true;
}

HRESULT CKrlEngine::SelectRunMode(KrlEngineMode mode) {
    if (mode_) {
        // The old mode is stopped before the new one is created, so two modes never run on the
        // same adapter or device.
        mode_->Stop();
        mode_.reset();
    }
    // Set before the mode starts because StartSupplicant and HandPinToSupplicant read it. It also
    // stays after a failure, so a restart tries the same mode again.
    current_mode_ = mode;
    // A range test on the enumerators: their order matters, and a mode added between these two
    // would count as a registrar mode.
    const bool registrar_mode =
        mode >= KrlEngMode_JoinNetworkApPin && mode <= KrlEngMode_ConfigureAp;
    std::unique_ptr<IKrlEngMode> created;
    if (mode == KrlEngMode_None)
        return S_OK;
    IKrlEngineHost* const host = this;
    // The external registrar takes the UPnP mode even without a device. The other registrar modes
    // take it only when a device was given and use the adapter otherwise; joining by push button
    // or PIN always uses the adapter.
    if (mode == KrlEngMode_RunExternalRegistrar || (registrar_mode && upnp_device_)) {
        created = CreateUpnpEngineMode(host);
    } else if (mode == KrlEngMode_JoinNetworkPushbutton || mode == KrlEngMode_JoinNetworkPin ||
               registrar_mode) {
        if (!adapter_) {
            TraceMessage(2, registrar_mode
                                ? u"No adapter or Upnp set, attempting to use first adapter\n"
                                : u"No adapter set, attempting to use first\n");
            // The adapter found is kept in adapter_, so later runs of this engine use the same
            // one.
            if (FAILED(api_->CreateAdapter(nullptr, adapter_.Put()))) {
                TraceMessage(1, u"KrlEngine, Unable to find an adapter\n");
                return KrlError_DeviceInitialize;
            }
        }
        created = std::make_unique<CEngFsmEap>(host);
    }
    if (!created)
        return E_FAIL;
    // Stored before Start so that the mode is already in place for events that its start posts. If
    // Start fails, the mode stays until the next selection stops it.
    mode_ = std::move(created);
    return mode_->Start();
}

HRESULT CKrlEngine::StartSupplicant() {
    const KrlSupplicantType type = SupplicantTypeFor(current_mode_);
    if (type == KrlSuppType_None) {
        TraceMessage(1, u"Unknown engine mode used.\n");
        return E_FAIL;
    }
    ComPtr<IKrlSupplicant> created;
    HRESULT result =
        api_->CreateSupplicant(adapter_.Get(), upnp_device_.Get(), type, created.Put());
    if (FAILED(result))
        return result;
    ComPtr<IKrlSupplicant2> supplicant;
    result = created->QueryInterface(IidOf<IKrlSupplicant2>, supplicant.PutVoid());
    if (FAILED(result))
        return result;
    // Hooked up before the engine's lock is taken: the supplicant's listener lock comes first.
    // The new supplicant has no run yet, so no event can come before it is kept.
    supplicant->SetListener(&thunk_);
    std::lock_guard lock(supplicant_lock_);
    supplicant_ = supplicant;
    // The client may have set extra attributes before this supplicant existed, so they are kept in
    // the engine and passed on here; empty slots are skipped.
    for (int type_index = KrlMsgType_M1; type_index <= KrlMsgType_M8; ++type_index) {
        for (bool encrypted : {false, true}) {
            if (IKrlAttrList* extra = extras_[ExtraIndex(type_index, encrypted)].Get()) {
                supplicant_->SetMsgOtherAttributes(static_cast<KrlMessageType>(type_index),
                                                   encrypted ? VARIANT_TRUE : VARIANT_FALSE, extra);
            }
        }
    }
    return S_OK;
}

void CKrlEngine::StopSupplicant() {
    ComPtr<IKrlSupplicant2> supplicant;
    {
        std::lock_guard lock(supplicant_lock_);
        // Taken out under the lock but stopped outside it: supplicant callbacks call Supplicant(),
        // which needs the same lock, and could deadlock with a stop made while holding it.
        supplicant = std::move(supplicant_);
    }
    if (!supplicant)
        return;
    // The listener is removed first, so that stopping the protocol does not reach the engine as a
    // failure of the run.
    supplicant->SetListener(nullptr);
    supplicant->StopProtocol();
}

ComPtr<IKrlSupplicant2> CKrlEngine::Supplicant() {
    std::lock_guard lock(supplicant_lock_);
    // The caller gets a reference of its own and can go on using the supplicant after
    // StopSupplicant has taken it from the engine.
    return supplicant_;
}

void CKrlEngine::HandPinToSupplicant() {
    ComPtr<IKrlSupplicant2> supplicant = Supplicant();
    if (!supplicant)
        return;
    // A push-button run always uses the push-button password, whatever PIN the client set.
    const SecureText secret = current_mode_ == KrlEngMode_JoinNetworkPushbutton
                                  ? SecureText(std::u16string_view(kPushButtonPin))
                                  : Pin();
    // A supplicant refuses an empty PIN and would keep the last one.
    if (secret.Empty()) {
        ForgetSupplicantPin();
        return;
    }
    const WipedBstr pin(secret.View());
    supplicant->SetPin(pin.Get());
}

void CKrlEngine::ClearPin() {
    std::lock_guard lock(values_lock_);
    // Clears the engine's copy only; the one already given to a supplicant is dropped by
    // ForgetSupplicantPin.
    pin_ = SecureText();
}

void CKrlEngine::ForgetSupplicantPin() {
    // The engine made this supplicant itself, so it is one of this module's own objects.
    ComPtr<IKrlSupplicant2> supplicant = Supplicant();
    if (auto* own = dynamic_cast<CKrlSupplicant*>(supplicant.Get()))
        own->ForgetPin();
}

// The identity query answers whether the adapter is the module's own object.
IKrlAdapter2* CKrlEngine::OwnAdapter() {
    return CKrlAdapter::FromInterface(adapter_.Get());
}

bool CKrlEngine::LegacyAssociateFallback() {
    const CKrlAdapter* adapter = CKrlAdapter::FromInterface(adapter_.Get());
    // The fallback needs the client's feature setting, an adapter of this module and a driver it
    // reports as NDIS 5; another adapter implementation turns it off.
    return auto_legacy_associate_ && adapter && adapter->IsNdis5Driver();
}

void CKrlEngine::SetProtocolAp(IKrlAttrList* list) {
    // GetProtocolAp reads this under the same lock. It is the access point of the run, kept apart
    // from client_ap_, which the client chose.
    std::lock_guard lock(supplicant_lock_);
    protocol_ap_ = ComPtr<IKrlAttrList>(list);
}

HRESULT CKrlEngine::SupplicantListenThunk::OnKrlSupplicantEvent(KrlSupplicantEvent event, LONG data,
                                                                BSTR text) {
    // Marks the supplicant's calling thread as inside an event, so a client that releases the
    // engine from its handler does not make Release wait.
    CEventScope scope;
    return engine_->OnSupplicantEvent(event, data, text);
}

// Runs on whichever thread the supplicant calls from. Outcomes that the mode must act on are
// posted to the engine thread, while message notices and received credentials go straight to the
// client.
HRESULT CKrlEngine::OnSupplicantEvent(KrlSupplicantEvent event, LONG data, BSTR) {
    switch (event) {
    case KrlSuppEvt_ReceivedCredentials: {
        TraceMessage(3, u"KrlEngine Credentials Ready\n");
        // The temporary from Supplicant() keeps the supplicant alive for the call without holding
        // the engine's lock.
        ComPtr<IKrlAttrList> credentials = CredentialsOf(Supplicant().Get());
        {
            std::lock_guard lock(values_lock_);
            // Stored before the event is fired, so a client can fetch the credentials from inside
            // its handler. The inner block releases values_lock_ first, since that getter takes
            // the same lock.
            credentials_ = credentials;
        }
        FireEvent(KrlEngEvt_ReceivedCredentials, 0, nullptr);
        break;
    }
    case KrlSuppEvt_ProtocolSuccess:
        // A registrar run that configured an access point with a network it generated received
        // no credentials: the engine keeps the network the access point now uses.
        if (ComPtr<IKrlAttrList> credentials = CredentialsOf(Supplicant().Get())) {
            std::lock_guard lock(values_lock_);
            credentials_ = credentials;
        }
        PostEvent(SEvt_ProtocolSuccess, 0);
        break;
    // The mode sees one kind of failure; a wrong PIN and a timeout are not told apart in the
    // posted event.
    case KrlSuppEvt_ProtocolFailure:
    case KrlSuppEvt_ProtocolFailurePIN:
    case KrlSuppEvt_ProtocolFailureTimeout:
        PostEvent(SEvt_ProtocolFailure, 0);
        break;
    case KrlSuppEvt_ReceivedMessage:
        FireEvent(KrlEngEvt_SupplicantReceivedMsg, data, nullptr);
        break;
    case KrlSuppEvt_SentMessage:
        FireEvent(KrlEngEvt_SupplicantSentMsg, data, nullptr);
        break;
    case KrlSuppEvt_ProtocolWillSucceed:
        PostEvent(SEvt_ProtocolWillSucceed, 0);
        break;
    default:
        TraceMessage(1, u"KrlEngine: Unhandled KrlSuppState\n");
        break;
    }
    return S_OK;
}

void CKrlEngine::PostEvent(int event, int data) {
    queue_.Post(KrlEngineEvent{event, data});
}

void CKrlEngine::FireEvent(KrlEngineEvents event, LONG data, BSTR text) {
    CEventScope scope;
    // The lock is held during the callback, so SetListener(nullptr) from another thread waits for
    // a running event, and none reaches the old listener after it returns.
    std::lock_guard lock(listener_lock_);
    if (listener_)
        listener_->OnKrlEngineEvent(event, data, text);
}

void CKrlEngine::SetTimer(int timer, DWORD milliseconds) {
    timers_.SetTimer(this, timer, milliseconds, true);
}

void CKrlEngine::KillTimer(int timer) {
    // The timer is stopped before its events are removed; the other way round it could post once
    // more after the removal. Every queued event with this number goes, whoever posted it.
    timers_.KillTimer(this, timer);
    queue_.RemoveAll(timer);
}

void CKrlEngine::OnTimer(int timer_id) {
    // A timer's identifier is the event number it posts, so the mode handles an expiry on the
    // engine thread like any other event.
    PostEvent(timer_id, 0);
}

SecureText CKrlEngine::Pin() {
    std::lock_guard lock(values_lock_);
    return pin_;
}

ComPtr<IKrlAttrList> CKrlEngine::ClientAp() {
    return Copy(values_lock_, client_ap_);
}
ComPtr<IKrlAttrList> CKrlEngine::Credentials() {
    return Copy(values_lock_, credentials_);
}
ComPtr<IKrlAttrList> CKrlEngine::DeviceInfo() {
    return Copy(values_lock_, device_info_);
}

void CKrlEngine::SetUpnpDeviceName(const std::u16string& name) {
    std::lock_guard lock(values_lock_);
    upnp_device_name_ = name;
}

void CKrlEngine::SetDiscoveryMessage(IKrlAttrList* message) {
    std::lock_guard lock(values_lock_);
    discovery_message_ = ComPtr<IKrlAttrList>(message);
}

HRESULT CKrlEngine::Start() try {
    // The mode must be selected before SEvt_Start comes, as that event is meant for the new mode.
    // S_OK says only that both events were queued; a failed selection is reported through the
    // listener.
    PostEvent(TEvt_SelectRunMode, initial_mode_);
    PostEvent(SEvt_Start, 0);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::Stop() try {
    // Returns before the mode has stopped, since the switch happens on the engine thread.
    PostEvent(TEvt_SelectRunMode, KrlEngMode_None);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetListener(IKrlEngineListener* pListener) try {
    std::lock_guard lock(listener_lock_);
    // A listener is not replaced directly: the client must clear the old one with null first.
    // Clearing when none is set succeeds.
    if (listener_ && pListener)
        return KrlError_Failure;
    listener_ = ComPtr<IKrlEngineListener>(pListener);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetPin(BSTR pin) try {
    {
        std::lock_guard lock(values_lock_);
        // The PIN is stored before the event is posted, so the mode reads the new one when it
        // handles SEvt_PinEntered.
        pin_ = SecureTextOf(pin);
    }
    PostEvent(SEvt_PinEntered, 0);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetAp(IKrlAttrList* pApInfo) try {
    // The supplicant takes the access point's address as its peer's: a shorter one is refused.
    if (pApInfo && !HasFullMacAddress(pApInfo))
        return E_INVALIDARG;
    std::lock_guard lock(values_lock_);
    client_ap_ = ComPtr<IKrlAttrList>(pApInfo);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetCredentials(IKrlAttrList* pApCredentials) try {
    // A null list passes the check and clears the stored credentials.
    if (!ValidateCredentialList(pApCredentials))
        return E_INVALIDARG;
    std::lock_guard lock(values_lock_);
    credentials_ = ComPtr<IKrlAttrList>(pApCredentials);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetProtocolAp(IKrlAttrList** ppApInfo) try {
    if (!ppApInfo)
        return E_POINTER;
    std::lock_guard lock(supplicant_lock_);
    return HandOut(protocol_ap_, ppApInfo);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetProtocolCredentials(IKrlAttrList** ppApCredentials) try {
    if (!ppApCredentials)
        return E_POINTER;
    // The same slot holds what the client set and what a run received, so before a run has
    // delivered any, this returns the client's own list.
    return HandOut(Credentials(), ppApCredentials);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetProtocolUpnpDeviceName(BSTR* pUniqueDeviceName) try {
    if (!pUniqueDeviceName)
        return E_POINTER;
    std::lock_guard lock(values_lock_);
    *pUniqueDeviceName =
        SysAllocStringLen(upnp_device_name_.data(), static_cast<UINT>(upnp_device_name_.size()));
    // An unset name gives an empty string, not null; a null result means the allocation failed.
    return *pUniqueDeviceName ? S_OK : E_OUTOFMEMORY;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetDeviceInfo(IKrlAttrList* pDeviceInfo) try {
    std::lock_guard lock(values_lock_);
    device_info_ = ComPtr<IKrlAttrList>(pDeviceInfo);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetProtocolDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) try {
    if (!ppDiscoveryMsg)
        return E_POINTER;
    return HandOut(Copy(values_lock_, discovery_message_), ppDiscoveryMsg);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetFeatureValue(KrlEngineFeatureType featureType, LONG value) try {
    switch (featureType) {
    case KrlEngFeatureType_AutoLegacyAssociate:
        auto_legacy_associate_ = value != 0;
        return S_OK;
    case KrlEngFeatureType_ProtocolTimeout:
        // A negative value turns into a very long timeout: -1 is stored as 4294967295 ms and reads
        // back as -1.
        protocol_timeout_ = static_cast<DWORD>(value);
        TraceMessage(3, u"Protocol timeout set to: %i ms\n", value);
        return S_OK;
    case KrlEngFeatureType_ApAssociateTimeout:
        ap_associate_timeout_ = static_cast<DWORD>(value);
        TraceMessage(3, u"AP Associate timeout set to: %i ms\n", value);
        return S_OK;
    case KrlEngFeatureType_ApProtocolTimeout:
        ap_protocol_timeout_ = static_cast<DWORD>(value);
        TraceMessage(3, u"AP Protocol timeout set to: %i ms\n", value);
        return S_OK;
    default:
        return E_FAIL;
    }
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetFeatureValue(KrlEngineFeatureType featureType, LONG* pValue) try {
    if (!pValue)
        return E_POINTER;
    switch (featureType) {
    case KrlEngFeatureType_AutoLegacyAssociate:
        *pValue = auto_legacy_associate_ ? 1 : 0;
        return S_OK;
    case KrlEngFeatureType_ProtocolTimeout:
        *pValue = static_cast<LONG>(protocol_timeout_.load());
        return S_OK;
    case KrlEngFeatureType_ApAssociateTimeout:
        *pValue = static_cast<LONG>(ap_associate_timeout_.load());
        return S_OK;
    case KrlEngFeatureType_ApProtocolTimeout:
        *pValue = static_cast<LONG>(ap_protocol_timeout_.load());
        return S_OK;
    default:
        return E_FAIL;
    }
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) try {
    if (!ppMsg)
        return E_POINTER;
    *ppMsg = nullptr;
    // Held during the call, so StopSupplicant cannot take the supplicant away meanwhile.
    std::lock_guard lock(supplicant_lock_);
    if (!supplicant_)
        return E_FAIL;
    return supplicant_->GetProtocolMsg(msgType, ppMsg);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEngine::SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                          IKrlAttrList* pAttributes) try {
    if (msgType < KrlMsgType_M1 || msgType > KrlMsgType_M8)
        return E_INVALIDARG;
    std::lock_guard lock(supplicant_lock_);
    // Kept even without a supplicant, so StartSupplicant can pass it on later; null empties the
    // slot. Only VARIANT_TRUE, which is -1, selects the encrypted slot.
    extras_[ExtraIndex(msgType, bEncrypted == VARIANT_TRUE)] = ComPtr<IKrlAttrList>(pAttributes);
    if (supplicant_)
        supplicant_->SetMsgOtherAttributes(msgType, bEncrypted, pAttributes);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CreateKrlEngine(KrlEngineMode mode, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                        IKrlApi* api, IKrlEngine** engine) {
    *engine = nullptr;
    ComPtr<CKrlEngine> created = CKrlEngine::Create();
    if (!created)
        return E_OUTOFMEMORY;
    // If this fails no thread is running, and the engine goes away with created.
    if (HRESULT initialized = created->Init(mode, adapter, upnpDevice, api); FAILED(initialized)) {
        return initialized;
    }
    // Now created, the thread and the client hold one reference each. Leaving the function drops
    // the first, and the client's last release then leaves 1, which is what CKrlEngine::Release
    // waits for.
    return created->QueryInterface(IidOf<IKrlEngine>, reinterpret_cast<void**>(engine));
}
