#include "krl_enrollee.h"

#include <algorithm>
#include <cstring>

#include "fill_enrollee_info.h"
#include "krl_adapter.h"
#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_attr_list.h"
#include "krl_device_description.h"
#include "krl_engine_factory.h"
#include "krl_pin.h"
#include "supp_link_state.h"
#include "trace_message.h"
#include "win32/text.h"
#include "wscproto/enrollee_info.h"

namespace {

constexpr BYTE kPrimaryDeviceType[8] = {0x00, 0x01, 0x00, 0x50, 0xF2, 0x04, 0x00, 0x01};

DWORD PasswordId(const std::u16string& pin) {
    return pin == CKrlEnrollee::kPushButtonPin ? KrlDevicePasswordID_PushButton
                                               : KrlDevicePasswordID_Default;
}

ComPtr<IKrlAttrList> ListFromBytes(const BYTE* data, UINT length, bool* ok) {
    ComPtr<IKrlAttrList> list;
    *ok = BytesToAttrList(list.Put(), data, length);
    return list;
}

}  // namespace

bool HasFullMacAddress(IKrlAttrList* entry) {
    return entry && BytesItem(entry, KrlAttr_MACAddress).size() >= 6;
}

CKrlEnrollee::CKrlEnrollee() {
    NewDeviceUuid(uuid_);
}

CKrlEnrollee::~CKrlEnrollee() {
    if (adapter_object_) {
        adapter_object_->SetScBroadcastIEs(nullptr);
        if (adapter_listening_)
            adapter_object_->RemoveAdapterListener(this);
    }
    if (run_) {
        run_->StopProtocol();
        run_->SetListener(nullptr);
    }
    run_.Reset();
    adapter_object_.Reset();
    TraceMessage(4, u"~CKrlEnrollee completed\n");
}

HRESULT CKrlEnrollee::Initialize(ISupplicantMain* root, IKrlAdapter* adapter) {
    if (initialized_)
        return S_OK;
    root_ = ComPtr<ISupplicantMain>(root);
    if (!adapter)
        return E_FAIL;
    CKrlAdapter* object = CKrlAdapter::FromInterface(adapter);
    if (!object || !object->AdapterRecord())
        return E_FAIL;
    adapter_object_ = ComPtr<CKrlAdapter>(object);
    if (!root_ || root_->CreateSupplicant(SuppMode_Enrollee, run_.Put()) != 0 || !run_) {
        TraceMessage(1, u"CKrlEnrollee::Initialize() : CreateEnrollee() failed...\n");
        run_.Reset();
        return KrlError_Failure;
    }
    run_->SetListener(this);
    adapter_object_->AddAdapterListener(this);
    adapter_listening_ = true;
    initialized_ = true;
    return S_OK;
}

HRESULT CKrlEnrollee::SetPin(BSTR pin) {
    const std::u16string new_pin(pin ? pin : u"", SysStringLen(pin));
    bool announce;
    {
        std::lock_guard lock(values_lock_);
        announce = (pin_ == kPushButtonPin) != (new_pin == kPushButtonPin);
        pin_ = new_pin;
    }
    if (announce)
        UpdateBroadcastIEs();
    return S_OK;
}

void CKrlEnrollee::ForgetPin() {
    SetPin(nullptr);
}

HRESULT CKrlEnrollee::GetProtocolCredentials(IKrlAttrList** ppApCredentials) {
    if (!ppApCredentials)
        return E_POINTER;
    std::lock_guard lock(values_lock_);
    *ppApCredentials = ComPtr<IKrlAttrList>(credentials_).Detach();
    return S_OK;
}

HRESULT CKrlEnrollee::SetCredentials(IKrlAttrList*) {
    return S_OK;
}

HRESULT CKrlEnrollee::SetAp(IKrlAttrList* pApInfo) {
    // The access point's address becomes the run's peer address: a shorter one would be read
    // past its end.
    if (pApInfo && !HasFullMacAddress(pApInfo))
        return E_INVALIDARG;
    std::lock_guard lock(values_lock_);
    ap_ = ComPtr<IKrlAttrList>(pApInfo);
    return S_OK;
}

HRESULT CKrlEnrollee::SetDeviceInfo(IKrlAttrList* pDeviceInfo) {
    {
        std::lock_guard lock(values_lock_);
        device_info_ = ComPtr<IKrlAttrList>(pDeviceInfo);
    }
    UpdateBroadcastIEs();
    return S_OK;
}

HRESULT CKrlEnrollee::GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) {
    if (!ppDiscoveryMsg)
        return E_POINTER;
    int type;
    {
        std::lock_guard lock(values_lock_);
        type = discovery_type_;
    }
    return GetProtocolMsg(static_cast<KrlMessageType>(type), ppDiscoveryMsg);
}

HRESULT CKrlEnrollee::StartProtocol2() {
    {
        std::lock_guard lock(values_lock_);
        discovery_type_ = KrlMsgType_M2;
    }
    if (HRESULT built = BuildDeviceInfo(); FAILED(built))
        return built;
    PushAllMsgOtherAttributes(true);
    PushMsgOtherAttributes(KrlMsgType_M1, false);
    const INT started = run_->StartProtocol();
    if (started == 0 && adapter_object_->AdptIsAssociated()) {
        OnAdapterEvent(GavexAdptEvt_MediaConnect, nullptr, 0);
    }
    return started == 0 ? S_OK : E_FAIL;
}

HRESULT CKrlEnrollee::BuildDeviceInfo() {
    std::u16string pin;
    ComPtr<IKrlAttrList> ap, device_info;
    {
        std::lock_guard lock(values_lock_);
        pin = pin_;
        ap = ap_;
        device_info = device_info_;
    }
    if (!HasFullMacAddress(ap.Get()))
        return E_FAIL;
    bool wps_eapol_start;
    {
        std::lock_guard lock(message_lock_);
        wps_eapol_start = wps_eapol_start_;
    }

    KrlTextHolder texts;
    EnrolleeInfo info{};
    FillDeviceDefaults(info, texts, "Kestrelio Enrollee", uuid_);
    FillEnrolleeInfo(false, device_info.Get(), &info, &texts);
    info.DevicePasswordID = PasswordId(pin);
    std::string& password = texts.emplace_back(Utf16ToAnsi(pin));
    info.DevicePassword = password.c_str();
    std::memcpy(info.MacAddress, adapter_object_->AdapterRecord()->GetMacAddress(), 6);
    info.WpsEapolStart = wps_eapol_start;
    const KrlBytes peer = BytesItem(ap.Get(), KrlAttr_MACAddress);
    std::memcpy(info.PeerMacAddress, peer.data(), 6);
    run_->SetEnrolleeInfo(&info);
    std::fill(password.begin(), password.end(), '\0');
    return S_OK;
}

void CKrlEnrollee::UpdateBroadcastIEs() {
    ComPtr<IKrlAttrList> ies = BuildBroadcastIEs();
    if (!ies)
        return;
    TraceMessage(3, u"Simpleconfig IEs to use:\n %s", AttrListText(ies.Get()).c_str());
    if (adapter_object_)
        adapter_object_->SetScBroadcastIEs(ies.Get());
}

ComPtr<IKrlAttrList> CKrlEnrollee::BuildBroadcastIEs() {
    std::u16string pin;
    ComPtr<IKrlAttrList> device_info, capabilities;
    {
        std::lock_guard lock(values_lock_);
        if (!capabilities_ && adapter_object_)
            adapter_object_->GetCapabilities(capabilities_.Put());
        pin = pin_;
        device_info = device_info_;
        capabilities = capabilities_;
    }
    ComPtr<IKrlAttrList> ies;
    if (FAILED(CreateKrlAttrList(ies.Put())))
        return {};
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
    AddI2Item(ies.Get(), KrlAttr_DevicePasswordID, static_cast<SHORT>(PasswordId(pin)));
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

INT CKrlEnrollee::OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    switch (kind) {
    case SuppEvent_ProtocolResult:
        switch (code) {
        case SuppResult_Success:
            FireEvent(KrlSuppEvt_ProtocolSuccess, 0, nullptr);
            break;
        case SuppResult_Failure:
            FireEvent(KrlSuppEvt_ProtocolFailure, 0, nullptr);
            break;
        case SuppResult_FailurePIN:
            FireEvent(KrlSuppEvt_ProtocolFailurePIN, 0, nullptr);
            break;
        case SuppResult_FailureTimeout:
            FireEvent(KrlSuppEvt_ProtocolFailureTimeout, 0, nullptr);
            break;
        default:
            break;
        }
        break;
    case SuppEvent_CredentialsRaw:
        OnCredentials(data, length);
        break;
    case SuppEvent_MessageSent:
    case SuppEvent_MessageReceived:
        OnMessage(kind, code, data, length);
        break;
    default:
        break;
    }
    return 0;
}

void CKrlEnrollee::OnCredentials(const BYTE* data, UINT length) {
    TraceMessage(3, u"OnEvent - SuppEvent_CredentialsRaw available! \n");
    bool ok = false;
    ComPtr<IKrlAttrList> credentials = ListFromBytes(data, length, &ok);
    if (!ok) {
        TraceMessage(1, u"Failed to convert raw credentials to attrlist\n");
        return;
    }
    {
        std::lock_guard lock(values_lock_);
        credentials_ = credentials;
    }
    TraceMessage(3, u"Credentials Received:\n %s", AttrListText(credentials.Get()).c_str());
    FireEvent(KrlSuppEvt_ReceivedCredentials, 0, nullptr);
}

void CKrlEnrollee::OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length) {
    const bool sent = kind == SuppEvent_MessageSent;
    if (IsMessageType(code)) {
        bool ok = false;
        ComPtr<IKrlAttrList> message = ListFromBytes(data, length, &ok);
        StoreProtocolMsg(code, message.Get());
        TraceMessage(3, sent ? u"KrlEnrollee Msg sent:\n %s" : u"KrlEnrollee Msg received:\n %s",
                     AttrListText(message.Get()).c_str());
    }
    if (!sent && (code == KrlMsgType_M2 || code == KrlMsgType_M2D)) {
        std::lock_guard lock(values_lock_);
        discovery_type_ = code;
    }
    if (const KrlMessageType type = ToKrlMessageType(static_cast<DWORD>(code));
        type != KrlMsgType_None) {
        FireEvent(sent ? KrlSuppEvt_SentMessage : KrlSuppEvt_ReceivedMessage, type, nullptr);
    }
    if (!sent && code >= KrlMsgType_M3 && code <= KrlMsgType_M7) {
        PushMsgOtherAttributes(code + 1, false);
    }
}

bool CKrlEnrollee::SendPacket(const BYTE* frame, UINT length, UINT packetId) {
    return SUCCEEDED(adapter_object_->SendLinkPacket(frame, length, packetId));
}

INT CKrlEnrollee::OnPacketReceived(const BYTE* frame, UINT length) {
    return run_ ? run_->PacketReceived(frame, length) : 0;
}

INT CKrlEnrollee::OnAdapterEvent(int event, const void* data, UINT length) {
    const SuppLink state = ToSuppLinkState(event);
    if (state == 0 || !run_)
        return 0;
    return run_->LinkEvent(state, data, length);
}

HRESULT CreateKrlEnrollee(ISupplicantMain* root, IKrlAdapter* adapter,
                          IKrlSupplicant** supplicant) {
    *supplicant = nullptr;
    ComPtr<CKrlEnrollee> enrollee = ComPtr<CKrlEnrollee>::Adopt(new (std::nothrow) CKrlEnrollee());
    if (!enrollee)
        return E_OUTOFMEMORY;
    if (HRESULT initialized = enrollee->Initialize(root, adapter); FAILED(initialized)) {
        return initialized;
    }
    *supplicant = static_cast<IKrlSupplicant*>(static_cast<IKrlSupplicant2*>(enrollee.Detach()));
    return S_OK;
}

HRESULT GenerateKrlPin(BSTR* pin) {
    const std::u16string digits = GenerateEnrolleePin();
    if (digits.empty())
        return E_FAIL;
    *pin = SysAllocString(digits.c_str());
    return *pin ? S_OK : E_OUTOFMEMORY;
}
