/*
 * Runs the enrollee side of the registration protocol on one adapter and keeps the adapter's
 * broadcast IEs in step with the PIN and the device info. SetPin and SetDeviceInfo change a value
 * and rebuild the IEs, while StartProtocol2 starts a run whose progress comes back through
 * OnEvent. OnEvent passes on results and credentials, and OnMessage stores each recognised message
 * before telling the listener. values_lock_ guards the values that client calls and protocol
 * events share, and is released before the longer work begins.
 */
#include "krl_enrollee.h"

#include "krl_adapter.h"
#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_device_description.h"
#include "krl_engine_factory.h"
#include "krl_pin.h"
#include "trace_message.h"
#include "win32/exception_result.h"

namespace {

constexpr BYTE kPrimaryDeviceType[8] = {0x00, 0x01, 0x00, 0x50, 0xF2, 0x04, 0x00, 0x01};

DWORD PasswordId(bool push_button) {
    return push_button ? KrlDevicePasswordID_PushButton : KrlDevicePasswordID_Default;
}

}  // namespace

// The IEs are withdrawn first, so the adapter does not go on advertising an enrollee that is gone.
// Shutdown belongs in this body because the CKrlEnrollee part, with its OnEvent, no longer exists
// once the body ends.
CKrlEnrollee::~CKrlEnrollee() {
    if (adapter_object_)
        adapter_object_->SetScBroadcastIEs(nullptr);
    Shutdown();
    TraceMessage(4, u"~CKrlEnrollee completed\n");
}

HRESULT CKrlEnrollee::Initialize(ISupplicantMain* root, IKrlAdapter* adapter) {
    return CKrlSupplicant::Initialize(root, adapter, nullptr, SuppMode_Enrollee,
                                      u"CKrlEnrollee::Initialize() : CreateEnrollee() failed...\n");
}

HRESULT CKrlEnrollee::SetPin(BSTR pin) try {
    SecureText new_pin = SecureTextOf(pin);
    // Must be evaluated before the move below, which gives new_pin away.
    const bool push_button = new_pin == kPushButtonPin;
    const bool was_push_button = ExchangePin(std::move(new_pin)) == kPushButtonPin;
    // The IEs carry the password ID and not the PIN, so replacing one ordinary PIN with another
    // leaves them as they are; only a switch to or from push-button changes them.
    if (push_button != was_push_button)
        UpdateBroadcastIEs();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// Going through SetPin also corrects the advertised password ID when the forgotten PIN was the
// push-button one.
void CKrlEnrollee::ForgetPin() {
    SetPin(nullptr);
}

// Accepted and ignored: an enrollee receives its credentials from the registrar.
HRESULT CKrlEnrollee::SetCredentials(IKrlAttrList*) try { return S_OK; } catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEnrollee::SetDeviceInfo(IKrlAttrList* pDeviceInfo) try {
    {
        // The lock ends with this block because BuildBroadcastIEs takes values_lock_ itself.
        std::lock_guard lock(values_lock_);
        device_info_ = ComPtr<IKrlAttrList>(pDeviceInfo);
    }
    UpdateBroadcastIEs();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEnrollee::GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) try {
    if (!ppDiscoveryMsg)
        return E_POINTER;
    int type;
    {
        std::lock_guard lock(values_lock_);
        type = discovery_type_;
    }
    return GetProtocolMsg(static_cast<KrlMessageType>(type), ppDiscoveryMsg);
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlEnrollee::StartProtocol2() try {
    {
        std::lock_guard lock(values_lock_);
        // Resets the choice an earlier run may have left at M2D; OnMessage sets it again when this
        // run's answer arrives.
        discovery_type_ = KrlMsgType_M2;
    }
    if (HRESULT built = BuildDeviceInfo("Kestrelio Enrollee", false); FAILED(built))
        return built;
    return StartRun({KrlMsgType_M1});
} catch (...) {
    return CurrentExceptionResult();
}

// Uses the PIN passed in rather than pin_, which a client may change meanwhile.
void CKrlEnrollee::FillKindFields(const SecureText& pin, EnrolleeInfo* info) const {
    info->DevicePasswordID = PasswordId(pin == kPushButtonPin);
}

// If no list can be built, the adapter keeps the IEs it already has.
void CKrlEnrollee::UpdateBroadcastIEs() {
    ComPtr<IKrlAttrList> ies = BuildBroadcastIEs();
    if (!ies)
        return;
    TraceAttrList(3, u"Simpleconfig IEs to use:\n %s", ies.Get());
    if (adapter_object_)
        adapter_object_->SetScBroadcastIEs(ies.Get());
}

ComPtr<IKrlAttrList> CKrlEnrollee::BuildBroadcastIEs() {
    bool push_button;
    ComPtr<IKrlAttrList> device_info, capabilities;
    {
        std::lock_guard lock(values_lock_);
        // The capabilities are fetched once and kept; while none are held, each build asks again.
        if (!capabilities_ && adapter_object_)
            adapter_object_->GetCapabilities(capabilities_.Put());
        push_button = pin_ == kPushButtonPin;
        device_info = device_info_;
        capabilities = capabilities_;
    }
    ComPtr<IKrlAttrList> ies;
    if (FAILED(CreateKrlAttrList(ies.Put())))
        return {};
    // 3 stands unless the adapter's capabilities contain an RFBand item.
    LONG band = 3;
    if (capabilities) {
        LONG index = -1;
        if (capabilities->FindItemIndex(0, KrlAttr_RFBand, &index) == S_OK) {
            band = static_cast<LONG>(NumberItem(capabilities.Get(), KrlAttr_RFBand));
        }
    }
    AddI2Item(ies.Get(), KrlAttr_Version, 0x10);
    AddI2Item(ies.Get(), KrlAttr_RequestType, KrlRequestType_EnrolleeOpen802_1x);
    AddI2Item(ies.Get(), KrlAttr_ConfigMethods, kKrlConfigMethods);
    AddBytesItem(ies.Get(), KrlAttr_UUID_E, uuid_, sizeof uuid_);
    AddBytesItem(ies.Get(), KrlAttr_PrimaryDeviceType, kPrimaryDeviceType,
                 sizeof kPrimaryDeviceType);
    AddI2Item(ies.Get(), KrlAttr_RFBand, static_cast<SHORT>(band));
    AddI2Item(ies.Get(), KrlAttr_AssociationState, 0);
    AddI2Item(ies.Get(), KrlAttr_ConfigurationError, 0);
    AddI2Item(ies.Get(), KrlAttr_DevicePasswordID, static_cast<SHORT>(PasswordId(push_button)));
    // Device info can only override attributes already added above, and anything else in it is
    // skipped. For example, an RFBand of 1 replaces the default 3. As this comes last, it also
    // wins over the password ID derived from the PIN.
    if (device_info) {
        LONG count = 0;
        device_info->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            KrlAttr attr{};
            ComVariant value;
            LONG index = -1;
            if (device_info->GetIndex(i, &attr, value.Ptr()) == S_OK &&
                ies->FindItemIndex(0, attr, &index) == S_OK) {
                ies->SetIndex(index, attr, value.Get());
            }
        }
    }
    return ies;
}

// The catch turns an exception into a result code, so none unwinds into the protocol code that
// raised the event.
INT CKrlEnrollee::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) try {
    switch (kind) {
    case SuppEvent_ProtocolResult:
        FireProtocolResult(code);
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

void CKrlEnrollee::OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    const bool sent = kind == SuppEvent_MessageSent;
    if (IsMessageType(code)) {
        ComPtr<IKrlAttrList> message;
        BytesToAttrList(message.Put(), data, length);
        StoreProtocolMsg(code, message.Get());
        TraceAttrList(3, sent ? u"KrlEnrollee Msg sent:\n %s" : u"KrlEnrollee Msg received:\n %s",
                      message.Get());
    }
    // Remembers which of the two answers came, so GetDiscoveryMessage asks for the right one.
    if (!sent && (code == KrlMsgType_M2 || code == KrlMsgType_M2D)) {
        std::lock_guard lock(values_lock_);
        discovery_type_ = code;
    }
    // Fired after the message is stored, so a listener can already fetch it with GetProtocolMsg
    // from inside the event.
    if (const KrlMessageType type = ToKrlMessageType(static_cast<DWORD>(code));
        type != KrlMsgType_None) {
        FireEvent(sent ? KrlSuppEvt_SentMessage : KrlSuppEvt_ReceivedMessage, type, nullptr);
    }
    // A received message is the cue to supply the client's extra attributes for the reply: a
    // received M4 pushes those for M5.
    if (!sent && code >= KrlMsgType_M3 && code <= KrlMsgType_M7) {
        PushMsgOtherAttributes(code + 1, false);
    }
}

HRESULT CreateKrlEnrollee(ISupplicantMain* root, IKrlAdapter* adapter,
                          IKrlSupplicant** supplicant) {
    *supplicant = nullptr;
    ComPtr<CKrlEnrollee> enrollee = ComPtr<CKrlEnrollee>::Adopt(new (std::nothrow) CKrlEnrollee());
    if (!enrollee)
        return E_OUTOFMEMORY;
    // On failure the ComPtr drops the creation reference and the caller's pointer stays null; on
    // success Detach hands that reference to the caller.
    if (HRESULT initialized = enrollee->Initialize(root, adapter); FAILED(initialized)) {
        return initialized;
    }
    *supplicant = static_cast<IKrlSupplicant*>(static_cast<IKrlSupplicant2*>(enrollee.Detach()));
    return S_OK;
}
