// CKrlSupplicant: the part of the setup API's supplicant objects (class KrlSupplicant, behind
// IKrlSupplicant2) that the enrollee and the registrar share: the client's listener, the
// registration-protocol run, the messages of the current run and the extra attributes the client
// wants in them.
//
// Locks: the listener lock is held while the listener runs (it comes before the engine's listener
// lock); the message lock guards the stored messages and the extras and is held while extras are
// pushed into the run, never while the run starts or stops (stopping waits for the run's thread,
// which may be storing a message).
#pragma once

#include <array>
#include <mutex>

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"
#include "wscproto/ISupplicant.h"
#include "wscproto/ISupplicantMain.h"

class CKrlAdapter;

class CKrlSupplicant : public ComObject<CKrlSupplicant, IKrlSupplicant2> {
public:
    static constexpr int kFirstMessage = KrlMsgType_M1;
    static constexpr int kLastMessage = KrlMsgType_M8;
    static constexpr int kMessageCount = kLastMessage - kFirstMessage + 1;

    // IKrlSupplicant (shared part)
    HRESULT SetListener(IKrlSupplicantListener* pListener) override;
    HRESULT StartProtocol() override;
    HRESULT StopProtocol() override;
    // IKrlSupplicant2
    HRESULT SetFeatureValue(KrlSupplicantFeatureType featureType, LONG value) override;
    HRESULT GetFeatureValue(KrlSupplicantFeatureType featureType, LONG* pValue) override;
    HRESULT GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) override;
    HRESULT SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                  IKrlAttrList* pAttributes) override;

    static bool IsMessageType(int type) { return type >= kFirstMessage && type <= kLastMessage; }

    // Drops the run's PIN once a run has ended, whatever SetPin accepts from a client.
    virtual void ForgetPin() = 0;

protected:
    CKrlSupplicant() = default;
    ~CKrlSupplicant() override = default;

    // The kind's own start of a run, after the stored messages were released.
    virtual HRESULT StartProtocol2() = 0;

    void FireEvent(KrlSupplicantEvent event, LONG data, BSTR text);
    HRESULT StoreProtocolMsg(int type, IKrlAttrList* list);
    // The extras of `type` (plain, and for M4 to M8 also encrypted) into the run; none when
    // `clear` is set.
    void PushMsgOtherAttributes(int type, bool clear);
    void PushAllMsgOtherAttributes(bool clear);

    ComPtr<ISupplicantMain> root_;
    ComPtr<ISupplicant> run_;             // set by the kind's Initialize, then constant
    ComPtr<CKrlAdapter> adapter_object_;  // set by the kind's Initialize, then constant
    bool wps_eapol_start_ = false;        // guarded by message_lock_

    std::recursive_mutex message_lock_;  // guards messages_, extras_ and wps_eapol_start_

private:
    static size_t ExtraIndex(int type, bool encrypted) {
        return 2 * static_cast<size_t>(type - kFirstMessage) + (encrypted ? 1 : 0);
    }

    std::recursive_mutex listener_lock_;  // guards listener_; held while it runs
    ComPtr<IKrlSupplicantListener> listener_;
    std::array<ComPtr<IKrlAttrList>, kMessageCount> messages_;
    std::array<ComPtr<IKrlAttrList>, 2 * kMessageCount> extras_;
};
