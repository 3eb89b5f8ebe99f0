/*
 * Runs the registrar side of the protocol with an access point reached through an adapter or a
 * UPnP device. StartProtocol2 hands device data and credentials to the library run, whose events
 * come back through OnEvent. The turning point is the credentials update: depending on the type,
 * the received settings are stored or credentials are chosen to configure the access point, and
 * the run is given those or none. values_lock_ guards the credentials and the refusal flag, which
 * carries a failed choice from ConfigureAp to the result OnResult reports later.
 */
#include "krl_registrar.h"

#include <algorithm>

#include "krl_adapter.h"
#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_credential_list.h"
#include "krl_device_description.h"
#include "krl_engine_factory.h"
#include "krl_pin.h"
#include "krl_upnp_device.h"
#include "trace_message.h"
#include "win32/exception_result.h"

namespace {

constexpr DWORD kPushButtonMethods = 0x80;
constexpr DWORD kPinMethods = 0x0C;  // label and display

// The settings an access point's M7 may carry that a discovered credential keeps, in order.
constexpr KrlAttr kDiscoveredItems[] = {KrlAttr_SSID,           KrlAttr_AuthenticationType,
                                        KrlAttr_EncryptionType, KrlAttr_NetworkKeyIndex,
                                        KrlAttr_NetworkKey,     KrlAttr_MACAddress};

// Copies the first item of `attr` from `from` to `to`; false when `from` has none.
bool CopyItem(IKrlAttrList* from, IKrlAttrList* to, KrlAttr attr) {
    ComVariant value;
    if (from->GetItem(attr, value.Ptr()) != S_OK)
        return false;
    to->AddItem(attr, value.Get());
    return true;
}

}  // namespace

// Shutdown is called here and not left to the base destructor, which runs when this class's
// overrides and members are already gone.
CKrlRegistrar::~CKrlRegistrar() {
    Shutdown();
}

// Needs at least one transport. A UPnP device must be this library's own CKrlUpnpDevice object,
// and it must yield its system device, even when an adapter is given as well.
HRESULT CKrlRegistrar::Initialize(ISupplicantMain* root, IKrlAdapter* adapter,
                                  IKrlUpnpDevice* upnpDevice, KrlSupplicantType type) {
    type_ = type;
    ComPtr<IUPnPDevice> device;
    if (upnpDevice) {
        CKrlUpnpDevice* object = CKrlUpnpDevice::FromInterface(upnpDevice);
        if (!object)
            return E_NOINTERFACE;
        if (FAILED(object->GetDevice(device.Put())) || !device) {
            TraceMessage(1, u"Failed to get UPnP device interface\n");
            return KrlError_DeviceInitialize;
        }
    } else if (!adapter) {
        TraceMessage(1, u"CKrlRegistrar::Initialize() : No Adapter or UPnP device specified\n");
        return E_FAIL;
    }
    // Only the plain external registrar gets its own mode; the types that read or set access point
    // credentials share the other. FillKindFields draws the same line for ConfigureAp.
    const SuppMode mode =
        type == KrlSuppType_Registrar_ExternalRegistrar ? SuppMode_ExtReg : SuppMode_ConfigAp;
    return CKrlSupplicant::Initialize(root, adapter, device.Get(), mode,
                                      u"CreateRegistrar() failed...\n");
}

HRESULT CKrlRegistrar::SetPin(BSTR pin) try {
    // An empty PIN would leave the run without a password: it is refused and the PIN stays.
    if (SysStringLen(pin) == 0)
        return E_INVALIDARG;
    ExchangePin(SecureTextOf(pin));
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// Stores the empty text that SetPin refuses, so this is the way to clear a PIN.
void CKrlRegistrar::ForgetPin() {
    ExchangePin(SecureText());
}

HRESULT CKrlRegistrar::SetCredentials(IKrlAttrList* pApCredentials) try {
    if (!ValidateCredentialList(pApCredentials))
        return E_INVALIDARG;
    std::lock_guard lock(values_lock_);
    // The list itself is kept, not a copy. StartProtocol2 reads it, and so does ConfigureAp in the
    // middle of a run.
    credentials_ = ComPtr<IKrlAttrList>(pApCredentials);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlRegistrar::SetDeviceInfo(IKrlAttrList* pDeviceInfo) try {
    std::lock_guard lock(values_lock_);
    device_info_ = ComPtr<IKrlAttrList>(pDeviceInfo);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlRegistrar::GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) try {
    // For a registrar the discovery message is the access point's M1, as kept by OnMessage.
    return GetProtocolMsg(KrlMsgType_M1, ppDiscoveryMsg);
} catch (...) {
    return CurrentExceptionResult();
}

// Replaces what the run holds. A null list, or one that serialises to nothing, is passed as a null
// pointer with length 0, which withdraws earlier credentials.
void CKrlRegistrar::SetRunCredentials(IKrlAttrList* list) {
    KrlBytes bytes;
    if (list)
        AttrListToBytes(list, &bytes);
    run_->SetCredentials(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    // The serialised list can contain a network key, so the buffer is wiped before it is freed.
    WipeSecret(bytes.data(), bytes.size());
}

HRESULT CKrlRegistrar::StartProtocol2() try {
    TraceMessage(5, u"CKrlRegistrar::StartProtocol2() Entering ...\n");
    {
        std::lock_guard lock(values_lock_);
        // A refusal left from an earlier run would make OnResult report this run's success as a
        // failure.
        configure_refused_ = false;
    }
    if (HRESULT built = BuildDeviceInfo("Kestrelio Registrar", true); FAILED(built))
        return built;
    SetRunCredentials(Credentials().Get());
    return StartRun({KrlMsgType_M2, KrlMsgType_M2D});
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlRegistrar::FillKindFields(const SecureText& pin, EnrolleeInfo* info) const {
    // The push-button password is told from a PIN by its text alone. With no PIN set, the password
    // and method fields stay as the caller filled them.
    if (pin == kPushButtonPin) {
        info->DevicePasswordID = KrlDevicePasswordID_PushButton;
        info->SelectedRegistrarConfigMethods = kPushButtonMethods;
    } else if (!pin.Empty()) {
        info->SelectedRegistrarConfigMethods = kPinMethods;
    }
    info->ConfigureAp = type_ != KrlSuppType_Registrar_ExternalRegistrar;
}

INT CKrlRegistrar::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) try {
    switch (kind) {
    case SuppEvent_ProtocolResult:
        OnResult(code);
        break;
    case SuppEvent_UpdateCredentials:
        TraceMessage(3, u"KrlRegistrar SuppEvent_UpdateCredentials\n");
        OnUpdateCredentials(data, length);
        break;
    case SuppEvent_CredentialsRaw:
        OnRawCredentials(data, length);
        break;
    case SuppEvent_MessageSent:
    case SuppEvent_MessageReceived:
        OnMessage(kind, code, data, length);
        break;
    default:
        break;
    }
    return 0;
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlRegistrar::OnResult(INT code) {
    // The flag is copied so that the client callbacks below run without values_lock_.
    bool refused;
    {
        std::lock_guard lock(values_lock_);
        refused = configure_refused_;
    }
    if (code == SuppResult_WillSucceed) {
        // After a refusal the early notice of success is withheld, because the final result will
        // be reported as a failure.
        if (!refused)
            FireEvent(KrlSuppEvt_ProtocolWillSucceed, 0, nullptr);
        return;
    }
    // The library ends a run that got no settings for M8 with a success; the access point was to
    // be configured, so the client hears of a failure.
    FireProtocolResult(refused && code == SuppResult_Success ? SuppResult_Failure : code);
}

// Without a stored M1 the answer is false, so the auto-configure type goes on to configure. An M1
// that lacks the state item counts as configured, as does any state other than NotConfigured.
bool CKrlRegistrar::ApIsConfigured() {
    ComPtr<IKrlAttrList> m1;
    GetProtocolMsg(KrlMsgType_M1, m1.Put());
    if (!m1)
        return false;
    LONG index = -1;
    if (m1->FindItemIndex(0, KrlAttr_SimpleConfigState, &index) != S_OK)
        return true;
    return NumberItem(m1.Get(), KrlAttr_SimpleConfigState) != KrlSimpleConfigState_NotConfigured;
}

// Decides what the run sends next. Reading credentials requires a configured access point,
// auto-configure reads from a configured one and sets up an unconfigured one, and SetApCredentials
// configures in either case. Each path replaces the run's credentials, so the list from
// StartProtocol2 is not sent by default.
void CKrlRegistrar::OnUpdateCredentials(const BYTE* data, UINT length) {
    const bool configured = ApIsConfigured();
    bool discover = false, configure = false;
    switch (type_) {
    case KrlSuppType_Registrar_GetApCredentials:
        discover = configured;
        break;
    case KrlSuppType_Registrar_GetApCredentialsAutoConfigure:
        discover = configured;
        configure = !configured;
        break;
    case KrlSuppType_Registrar_SetApCredentials:
        configure = true;
        break;
    default:
        TraceMessage(1, u"KrlRegistrar, Invalid M7 Update with Supp Type: %i\n",
                     static_cast<int>(type_));
        SetRunCredentials(nullptr);
        return;
    }
    const bool received = discover && DiscoverCredentials(data, length, configure);
    if (configure) {
        ConfigureAp();
    } else {
        SetRunCredentials(nullptr);
    }
    // The event comes last, when credentials_ already holds the new list and the run has been
    // given its answer.
    if (received)
        FireEvent(KrlSuppEvt_ReceivedCredentials, 0, nullptr);
}

// Builds one credential from the received settings and stores it in place of the client's list.
// Empty or unreadable data returns false and leaves credentials_ untouched.
bool CKrlRegistrar::DiscoverCredentials(const BYTE* data, UINT length, bool configuring) {
    ComPtr<IKrlAttrList> settings;
    if (!data || length == 0 || !BytesToAttrList(settings.Put(), data, length))
        return false;
    ComPtr<IKrlAttrList> credential;
    if (FAILED(CreateKrlAttrList(credential.Put())))
        return false;
    // Settings without a network index get index 1; the other items are simply left out when
    // absent.
    if (!CopyItem(settings.Get(), credential.Get(), KrlAttr_NetworkIndex)) {
        AddI2Item(credential.Get(), KrlAttr_NetworkIndex, 1);
    }
    for (KrlAttr attr : kDiscoveredItems)
        CopyItem(settings.Get(), credential.Get(), attr);
    ComPtr<IKrlAttrList> credentials = WrapCredential(credential.Get());
    if (!credentials)
        return false;
    {
        std::lock_guard lock(values_lock_);
        credentials_ = credentials;
    }
    if (!configuring) {
        TraceAttrList(3, u"KrlRegistrar, credential discovered from AP:\n %s", credentials.Get());
    }
    return true;
}

// Uses the client's list if there is one, and otherwise generates one from M1 and stores it, so
// that a later run starts with the same credentials.
void CKrlRegistrar::ConfigureAp() {
    ComPtr<IKrlAttrList> credentials = Credentials();
    if (!credentials) {
        ComPtr<IKrlAttrList> m1;
        GetProtocolMsg(KrlMsgType_M1, m1.Put());
        credentials = GenerateCredentialList(m1.Get());
        if (credentials) {
            std::lock_guard lock(values_lock_);
            credentials_ = credentials;
        }
    }
    ComPtr<IKrlAttrList> credential;
    const char16_t* reason = u"KrlRegistrar, no credential to configure AP\n";
    if (credentials && ValidateCredentialList(credentials.Get())) {
        // FirstCredential receives the address of reason, so it can replace the default text
        // traced below.
        credential = FirstCredential(credentials.Get(), &reason);
    }
    if (!credential) {
        TraceMessage(1, reason);
        {
            std::lock_guard lock(values_lock_);
            configure_refused_ = true;
        }
        // Without this the library would send the list handed over at the start of the run.
        SetRunCredentials(nullptr);
        return;
    }
    // Here the run gets the single chosen credential, not the whole list it was given at the
    // start.
    SetRunCredentials(credential.Get());
    TraceAttrList(3, u"KrlRegistrar, credential used to configure AP:\n %s", credential.Get());
}

void CKrlRegistrar::OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    const bool sent = kind == SuppEvent_MessageSent;
    if (IsMessageType(code)) {
        ComPtr<IKrlAttrList> message;
        BytesToAttrList(message.Put(), data, length);
        // The message is stored before the event below is fired, so a client can fetch it from
        // within its callback.
        StoreProtocolMsg(code, message.Get());
        TraceAttrList(3, sent ? u"KrlRegistrar Msg sent:\n %s" : u"KrlRegistrar Msg received:\n %s",
                      message.Get());
    }
    if (const KrlMessageType type = ToKrlMessageType(static_cast<DWORD>(code));
        type != KrlMsgType_None) {
        FireEvent(sent ? KrlSuppEvt_SentMessage : KrlSuppEvt_ReceivedMessage, type, nullptr);
    }
    // Each of these messages is answered by the next one, so code + 1 names M4, M6 or M8. This
    // relies on the message types being numbered consecutively.
    if (!sent && (code == KrlMsgType_M3 || code == KrlMsgType_M5 || code == KrlMsgType_M7)) {
        PushMsgOtherAttributes(code + 1, false);
    }
}

HRESULT CreateKrlRegistrar(ISupplicantMain* root, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                           KrlSupplicantType type, IKrlSupplicant** supplicant) {
    *supplicant = nullptr;
    // Until Detach the ComPtr owns the object, so a failed Initialize releases it and the caller's
    // pointer stays null.
    ComPtr<CKrlRegistrar> registrar =
        ComPtr<CKrlRegistrar>::Adopt(new (std::nothrow) CKrlRegistrar());
    if (!registrar)
        return E_OUTOFMEMORY;
    if (HRESULT initialized = registrar->Initialize(root, adapter, upnpDevice, type);
        FAILED(initialized)) {
        return initialized;
    }
    *supplicant = static_cast<IKrlSupplicant*>(static_cast<IKrlSupplicant2*>(registrar.Detach()));
    return S_OK;
}
