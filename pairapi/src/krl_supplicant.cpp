#include "krl_supplicant.h"

#include "krl_adapter.h"
#include "krl_attr_codec.h"

HRESULT CKrlSupplicant::SetListener(IKrlSupplicantListener* pListener) {
    if (!pListener)
        return E_INVALIDARG;
    std::lock_guard lock(listener_lock_);
    if (listener_)
        return E_FAIL;
    listener_ = ComPtr<IKrlSupplicantListener>(pListener);
    return S_OK;
}

HRESULT CKrlSupplicant::StartProtocol() {
    {
        std::lock_guard lock(message_lock_);
        for (ComPtr<IKrlAttrList>& message : messages_)
            message.Reset();
    }
    return StartProtocol2();
}

HRESULT CKrlSupplicant::StopProtocol() {
    if (run_)
        run_->StopProtocol();
    return S_OK;
}

HRESULT CKrlSupplicant::SetFeatureValue(KrlSupplicantFeatureType featureType, LONG value) {
    if (featureType == KrlSuppFeatureType_WpsEapolStart) {
        std::lock_guard lock(message_lock_);
        wps_eapol_start_ = value != 0;
        return S_OK;
    }
    if (featureType == KrlSuppFeatureType_LegacyAssociate && adapter_object_) {
        adapter_object_->SetLegacyAssociate(value != 0);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CKrlSupplicant::GetFeatureValue(KrlSupplicantFeatureType featureType, LONG* pValue) {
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
}

HRESULT CKrlSupplicant::GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) {
    if (!ppMsg)
        return E_POINTER;
    *ppMsg = nullptr;
    if (!IsMessageType(msgType))
        return E_INVALIDARG;
    std::lock_guard lock(message_lock_);
    if (IKrlAttrList* message = messages_[msgType - kFirstMessage].Get()) {
        message->AddRef();
        *ppMsg = message;
    }
    return S_OK;
}

HRESULT CKrlSupplicant::SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                              IKrlAttrList* pAttributes) {
    if (!IsMessageType(msgType))
        return E_INVALIDARG;
    std::lock_guard lock(message_lock_);
    extras_[ExtraIndex(msgType, bEncrypted == VARIANT_TRUE)] = ComPtr<IKrlAttrList>(pAttributes);
    return S_OK;
}

void CKrlSupplicant::FireEvent(KrlSupplicantEvent event, LONG data, BSTR text) {
    std::lock_guard lock(listener_lock_);
    if (listener_)
        listener_->OnKrlSupplicantEvent(event, data, text);
}

HRESULT CKrlSupplicant::StoreProtocolMsg(int type, IKrlAttrList* list) {
    if (!IsMessageType(type))
        return E_INVALIDARG;
    std::lock_guard lock(message_lock_);
    messages_[type - kFirstMessage] = ComPtr<IKrlAttrList>(list);
    return S_OK;
}

void CKrlSupplicant::PushMsgOtherAttributes(int type, bool clear) {
    if (!IsMessageType(type) || !run_)
        return;
    std::lock_guard lock(message_lock_);
    // M1 to M3 carry no encrypted settings of the enrollee's or registrar's own.
    const bool has_encrypted = type >= KrlMsgType_M4;
    for (bool encrypted : {false, true}) {
        if (encrypted && !has_encrypted)
            break;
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
