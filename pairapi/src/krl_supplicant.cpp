/*
 * Runs the registration protocol for a client and passes its outcome back. Initialize ties the
 * object to an adapter or a UPnP device and creates the run; BuildDeviceInfo then copies the
 * client's values into it, and StartRun loads the extra attributes and starts it. Over the air,
 * frames and link events pass between adapter and run through SendPacket, OnPacketReceived and
 * OnAdapterEvent, while results reach the client's listener through FireEvent. The client's
 * values, the messages and the listener have separate locks. Shutdown undoes both listener
 * registrations and must come before the object goes away.
 */
#include "krl_supplicant.h"

#include <cstring>

#include "fill_enrollee_info.h"
#include "krl_adapter.h"
#include "krl_attr_codec.h"
#include "krl_attr_items.h"
#include "krl_device_description.h"
#include "supp_link_state.h"
#include "trace_message.h"
#include "win32/exception_result.h"
#include "win32/handles.h"
#include "win32/thread.h"

namespace {

// The supplicant whose client listener the calling thread is inside, if any.
thread_local const CKrlSupplicant* t_firing = nullptr;

// Marks the calling thread as being inside an event and puts the former mark back afterwards. When
// an event of A leads to one of B on the same thread, the mark goes A, B, A and then null.
class CFiringScope {
public:
    explicit CFiringScope(const CKrlSupplicant* supplicant) : outer_(t_firing) {
        t_firing = supplicant;
    }
    ~CFiringScope() { t_firing = outer_; }
    CFiringScope(const CFiringScope&) = delete;
    CFiringScope& operator=(const CFiringScope&) = delete;

private:
    const CKrlSupplicant* const outer_;
};

}  // namespace

CKrlSupplicant::CKrlSupplicant() {
    NewDeviceUuid(uuid_);
}

void CKrlSupplicant::FreeObject() {
    // The mark is per thread, so a last release on another thread deletes at once even while an
    // event is running elsewhere.
    if (t_firing != this) {
        delete this;
        return;
    }
    // The new thread's stop of the run waits for this thread, which returns from the event first.
    HANDLE thread = CreateThread(nullptr, 0, &CKrlSupplicant::FreeOnOwnThread, this, 0, nullptr);
    // Deleting here instead would make the stop wait for the very thread it is called on, so
    // without a new thread the object is kept.
    if (!thread) {
        TraceMessage(1, u"CKrlSupplicant: no thread to free the supplicant; it stays allocated\n");
        return;
    }
    // Closing the handle does not end the thread; it only gives up this reference to it.
    CloseHandle(thread);
}

// The destructor is virtual, so deleting through the base pointer runs the kind's destructor
// first, and with it the stop of the run.
DWORD CKrlSupplicant::FreeOnOwnThread(LPVOID supplicant) {
    delete static_cast<CKrlSupplicant*>(supplicant);
    return 0;
}

HRESULT CKrlSupplicant::Initialize(ISupplicantMain* root, IKrlAdapter* adapter, IUPnPDevice* upnp,
                                   SuppMode mode, const char16_t* failure) {
    // A repeated call succeeds without looking at its arguments. The flag is set only at the end,
    // so a failed attempt can be repeated.
    if (initialized_)
        return S_OK;
    root_ = ComPtr<ISupplicantMain>(root);
    if (upnp) {
        upnp_device_ = ComPtr<IUPnPDevice>(upnp);
    } else {
        // The adapter must be this library's own object and have a record, because BuildDeviceInfo
        // reads the MAC address from that record without checking again.
        CKrlAdapter* object = adapter ? CKrlAdapter::FromInterface(adapter) : nullptr;
        if (!object || !object->AdapterRecord())
            return E_FAIL;
        adapter_object_ = ComPtr<CKrlAdapter>(object);
    }
    // Zero means success here. A missing run counts as failure too, and the reset leaves run_
    // null, which is what the other methods test for.
    if (!root_ || root_->CreateSupplicant(mode, run_.Put()) != 0 || !run_) {
        TraceMessage(1, failure);
        run_.Reset();
        return KrlError_Failure;
    }
    run_->SetListener(this);
    // The adapter is joined last: from then on its thread may call OnPacketReceived, which needs
    // run_ to be in place.
    if (adapter_object_) {
        adapter_object_->AddAdapterListener(this);
        adapter_listening_ = true;
    }
    initialized_ = true;
    return S_OK;
}

// The order matters: the adapter is cut off first so that it feeds no more frames in, then the run
// is stopped, and only then is its listener removed, because events can still arrive while the
// stop waits. The flag covers an Initialize that stored the adapter but failed before listening to
// it.
void CKrlSupplicant::Shutdown() {
    if (adapter_object_ && adapter_listening_)
        adapter_object_->RemoveAdapterListener(this);
    if (run_) {
        run_->StopProtocol();
        run_->SetListener(nullptr);
    }
    run_.Reset();
    adapter_object_.Reset();
}

HRESULT CKrlSupplicant::SetListener(IKrlSupplicantListener* pListener) try {
    if (!pListener)
        return E_INVALIDARG;
    std::lock_guard lock(listener_lock_);
    // The listener can be set once; a later call fails and leaves the first one in place.
    if (listener_)
        return E_FAIL;
    listener_ = ComPtr<IKrlSupplicantListener>(pListener);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlSupplicant::StartProtocol() try {
    {
        std::lock_guard lock(message_lock_);
        for (ComPtr<IKrlAttrList>& message : messages_)
            message.Reset();
    }
    return StartProtocol2();
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlSupplicant::StopProtocol() try {
    if (run_)
        run_->StopProtocol();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// Answers S_OK with a null list when no credentials are held. Otherwise the caller receives a
// reference of its own and must release it.
HRESULT CKrlSupplicant::GetProtocolCredentials(IKrlAttrList** ppApCredentials) try {
    if (!ppApCredentials)
        return E_POINTER;
    *ppApCredentials = Credentials().Detach();
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// A null list is accepted and clears the stored access point.
HRESULT CKrlSupplicant::SetAp(IKrlAttrList* pApInfo) try {
    // The access point's address becomes the run's peer address: a shorter one would be read
    // past its end.
    if (pApInfo && !HasFullMacAddress(pApInfo))
        return E_INVALIDARG;
    std::lock_guard lock(values_lock_);
    ap_ = ComPtr<IKrlAttrList>(pApInfo);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

// The swap leaves the former PIN in the by-value parameter, which is then returned, so replacing
// and reading are one step under the lock.
SecureText CKrlSupplicant::ExchangePin(SecureText pin) {
    std::lock_guard lock(values_lock_);
    std::swap(pin_, pin);
    return pin;
}

ComPtr<IKrlAttrList> CKrlSupplicant::Credentials() {
    std::lock_guard lock(values_lock_);
    return credentials_;
}

HRESULT CKrlSupplicant::BuildDeviceInfo(const char* model_name, bool registrar) {
    SecureText pin;
    ComPtr<IKrlAttrList> ap, device_info;
    {
        // Takes a snapshot, so that no lock is held during the fill steps and the call into the
        // run below. A setter called after this point affects the next run only.
        std::lock_guard lock(values_lock_);
        pin = pin_;
        ap = ap_;
        device_info = device_info_;
    }
    if (!upnp_device_ && !HasFullMacAddress(ap.Get()))
        return E_FAIL;
    bool wps_eapol_start;
    {
        std::lock_guard lock(message_lock_);
        wps_eapol_start = wps_eapol_start_;
    }

    KrlTextHolder texts;
    EnrolleeInfo info{};
    FillDeviceDefaults(info, texts, model_name, uuid_);
    FillKindFields(pin, &info);
    FillEnrolleeInfo(registrar, device_info.Get(), &info, &texts);
    // The password is set after the fill steps, so it replaces whatever they put in that field.
    // The structure holds a bare pointer into this local, which therefore has to live until
    // SetEnrolleeInfo has returned.
    const SecureAnsi password = ToAnsi(pin);
    info.DevicePassword = password.CStr();
    info.WpsEapolStart = wps_eapol_start;
    if (upnp_device_) {
        info.UseUpnp = true;
        info.UpnpDevice = upnp_device_.Get();
    } else {
        // Without a UPnP device, Initialize has stored an adapter, so no null check is needed. The
        // address check above ensures that six bytes can be copied for the peer.
        std::memcpy(info.MacAddress, adapter_object_->AdapterRecord()->GetMacAddress(), 6);
        const KrlBytes peer = BytesItem(ap.Get(), KrlAttr_MACAddress);
        std::memcpy(info.PeerMacAddress, peer.data(), 6);
    }
    run_->SetEnrolleeInfo(&info);
    return S_OK;
}

HRESULT CKrlSupplicant::StartRun(std::initializer_list<int> own_messages) {
    // Clearing comes first because the run may still hold extras from an earlier start; only the
    // listed types are then filled again.
    PushAllMsgOtherAttributes(true);
    for (int type : own_messages)
        PushMsgOtherAttributes(type, false);
    const INT started = run_->StartProtocol();
    // An adapter that associated before the start has already reported its connection, so the
    // event is repeated here for the run.
    if (started == 0 && adapter_object_ && adapter_object_->AdptIsAssociated()) {
        OnAdapterEvent(GavexAdptEvt_MediaConnect, nullptr, 0);
    }
    return started == 0 ? S_OK : E_FAIL;
}

void CKrlSupplicant::OnRawCredentials(const BYTE* data, UINT length) {
    TraceMessage(3, u"OnEvent - SuppEvent_CredentialsRaw available! \n");
    ComPtr<IKrlAttrList> credentials;
    if (!BytesToAttrList(credentials.Put(), data, length)) {
        TraceMessage(1, u"Failed to convert raw credentials to attrlist\n");
        return;
    }
    {
        // Stored before the event is fired, so a listener that calls GetProtocolCredentials from
        // inside it gets the new list. Unreadable data returns earlier, keeping the former
        // credentials and firing nothing.
        std::lock_guard lock(values_lock_);
        credentials_ = credentials;
    }
    TraceAttrList(3, u"Credentials Received:\n %s", credentials.Get());
    FireEvent(KrlSuppEvt_ReceivedCredentials, 0, nullptr);
}

bool CKrlSupplicant::SendPacket(const BYTE* frame, UINT length, UINT packetId) try {
    return adapter_object_ && SUCCEEDED(adapter_object_->SendLinkPacket(frame, length, packetId));
} catch (...) {
    return false;
}

INT CKrlSupplicant::OnPacketReceived(const BYTE* frame, UINT length) {
    return run_ ? run_->PacketReceived(frame, length) : 0;
}

INT CKrlSupplicant::OnAdapterEvent(int event, const void* data, UINT length) {
    // State 0 stands for an adapter event that has no meaning for the run; it is dropped.
    const SuppLink state = ToSuppLinkState(event);
    if (state == 0 || !run_)
        return 0;
    return run_->LinkEvent(state, data, length);
}

HRESULT CKrlSupplicant::SetFeatureValue(KrlSupplicantFeatureType featureType, LONG value) try {
    if (featureType == KrlSuppFeatureType_WpsEapolStart) {
        std::lock_guard lock(message_lock_);
        wps_eapol_start_ = value != 0;
        return S_OK;
    }
    // This setting lives in the adapter, so over UPnP it can be neither set nor read and the call
    // ends in E_FAIL.
    if (featureType == KrlSuppFeatureType_LegacyAssociate && adapter_object_) {
        adapter_object_->SetLegacyAssociate(value != 0);
        return S_OK;
    }
    return E_FAIL;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlSupplicant::GetFeatureValue(KrlSupplicantFeatureType featureType, LONG* pValue) try {
    if (!pValue)
        return E_POINTER;
    *pValue = 0;
    if (featureType == KrlSuppFeatureType_WpsEapolStart) {
        std::lock_guard lock(message_lock_);
        *pValue = wps_eapol_start_ ? 1 : 0;
        return S_OK;
    }
    if (featureType == KrlSuppFeatureType_LegacyAssociate && adapter_object_) {
        *pValue = adapter_object_->LegacyAssociate() ? 1 : 0;
        return S_OK;
    }
    return E_FAIL;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlSupplicant::GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) try {
    if (!ppMsg)
        return E_POINTER;
    *ppMsg = nullptr;
    if (!IsMessageType(msgType))
        return E_INVALIDARG;
    std::lock_guard lock(message_lock_);
    // A message that has not been stored yet gives S_OK with a null pointer, so callers must test
    // the pointer as well.
    if (IKrlAttrList* message = messages_[msgType - kFirstMessage].Get()) {
        message->AddRef();
        *ppMsg = message;
    }
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

HRESULT CKrlSupplicant::SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                              IKrlAttrList* pAttributes) try {
    if (!IsMessageType(msgType))
        return E_INVALIDARG;
    std::lock_guard lock(message_lock_);
    // Each type has two neighbouring slots: kFirstMessage + 1 uses 2 for plain and 3 for
    // encrypted. Only VARIANT_TRUE, which is -1, selects the encrypted one; 1 selects the plain
    // one. A null list empties the slot. The run sees the change only at the next push.
    extras_[ExtraIndex(msgType, bEncrypted == VARIANT_TRUE)] = ComPtr<IKrlAttrList>(pAttributes);
    return S_OK;
} catch (...) {
    return CurrentExceptionResult();
}

void CKrlSupplicant::FireEvent(KrlSupplicantEvent event, LONG data, BSTR text) {
    // The lock is recursive, so the listener may call back into this object and even cause another
    // event. SetListener on another thread waits until the listener returns.
    std::lock_guard lock(listener_lock_);
    CFiringScope scope(this);
    if (listener_)
        listener_->OnKrlSupplicantEvent(event, data, text);
}

void CKrlSupplicant::FireProtocolResult(INT code) {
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
}

HRESULT CKrlSupplicant::StoreProtocolMsg(int type, IKrlAttrList* list) {
    if (!IsMessageType(type))
        return E_INVALIDARG;
    // The range check above keeps the index inside the array. A later message of the same type
    // replaces the earlier one.
    std::lock_guard lock(message_lock_);
    messages_[type - kFirstMessage] = ComPtr<IKrlAttrList>(list);
    return S_OK;
}

void CKrlSupplicant::PushMsgOtherAttributes(int type, bool clear) {
    if (!IsMessageType(type) || !run_)
        return;
    // Held through the loop because the list is used below through a borrowed pointer, which
    // SetMsgOtherAttributes could otherwise release.
    std::lock_guard lock(message_lock_);
    // M1 to M3 carry no encrypted settings of the enrollee's or registrar's own.
    const bool has_encrypted = type >= KrlMsgType_M4;
    for (bool encrypted : {false, true}) {
        if (encrypted && !has_encrypted)
            break;
        // Starts empty for each slot. When clearing, or when there is no extra, the call below
        // passes length 0, which is how an older extension is overwritten.
        KrlBytes bytes;
        IKrlAttrList* extra = extras_[ExtraIndex(type, encrypted)].Get();
        if (!clear && extra)
            AttrListToBytes(extra, &bytes);
        run_->SetMessageExtension(type, encrypted, bytes.data(), static_cast<UINT>(bytes.size()));
    }
}

void CKrlSupplicant::PushAllMsgOtherAttributes(bool clear) {
    for (int type = kFirstMessage; type <= kLastMessage; ++type)
        PushMsgOtherAttributes(type, clear);
}
