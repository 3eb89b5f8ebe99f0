// CKrlSupplicant: the part of the setup API's supplicant objects (class KrlSupplicant, behind
// IKrlSupplicant2) that the enrollee and the registrar share: the client's listener, the
// registration-protocol run and its adapter (frames and link events both ways), the PIN, access
// point, device description and credentials the client set, the messages of the current run and
// the extra attributes the client wants in them.
//
// Threads: IKrlSupplicant2 on the client's threads (the engine thread for an engine's run);
// ISupplicantListener on the run's state-machine thread; IAdapterListener on the adapter link's
// receive thread.
//
// Locks: the listener lock is held while the listener runs (it comes before the engine's listener
// lock); the message lock guards the stored messages and the extras and is held while extras are
// pushed into the run, never while the run starts or stops (stopping waits for the run's thread,
// which may be storing a message); the values lock guards the client's values and is held only to
// copy them in and out.
#pragma once

#include <array>
#include <initializer_list>
#include <mutex>

#include "adapter_listener.h"
#include "com/com_ptr.h"
#include "com/object_base.h"
#include "pairapi/krl_interfaces.h"
#include "secure_text.h"
#include "upnp/upnp.h"
#include "wscproto/ISupplicant.h"
#include "wscproto/ISupplicantMain.h"
#include "wscproto/enrollee_info.h"

class CKrlAdapter;

class CKrlSupplicant : public ComObject<CKrlSupplicant, IKrlSupplicant2>,
                       public ISupplicantListener,
                       public IAdapterListener {
public:
    static constexpr int kFirstMessage = KrlMsgType_M1;
    static constexpr int kLastMessage = KrlMsgType_M8;
    static constexpr int kMessageCount = kLastMessage - kFirstMessage + 1;

    // IKrlSupplicant (shared part)
    HRESULT SetListener(IKrlSupplicantListener* pListener) override;
    HRESULT StartProtocol() override;
    HRESULT StopProtocol() override;
    HRESULT GetProtocolCredentials(IKrlAttrList** ppApCredentials) override;
    HRESULT SetAp(IKrlAttrList* pApInfo) override;
    // IKrlSupplicant2
    HRESULT SetFeatureValue(KrlSupplicantFeatureType featureType, LONG value) override;
    HRESULT GetFeatureValue(KrlSupplicantFeatureType featureType, LONG* pValue) override;
    HRESULT GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) override;
    HRESULT SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                  IKrlAttrList* pAttributes) override;

    static bool IsMessageType(int type) { return type >= kFirstMessage && type <= kLastMessage; }

    // Drops the run's PIN once a run has ended, whatever SetPin accepts from a client.
    virtual void ForgetPin() = 0;

    // ISupplicantListener (the run's thread; OnEvent is the kind's)
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

    // IAdapterListener (the adapter link's receive thread)
    INT OnPacketReceived(const BYTE* frame, UINT length) override;
    INT OnAdapterEvent(int event, const void* data, UINT length) override;

protected:
    CKrlSupplicant();
    ~CKrlSupplicant() override = default;

    // Freeing stops the run, which waits for the run's thread: a last release inside one of this
    // supplicant's events, on that thread, leaves the freeing to a thread of its own.
    void FreeObject() override;

    // Creates the run of `mode` on `adapter`, or on the access point's `upnp` device when it is
    // given (no adapter then), and listens to the run and the adapter; once only. `failure` is
    // traced when the run cannot be created.
    HRESULT Initialize(ISupplicantMain* root, IKrlAdapter* adapter, IUPnPDevice* upnp,
                       SuppMode mode, const char16_t* failure);
    // Stops the run and stops listening to it and to the adapter. The kind's destructor calls it
    // first, while the run's events still reach the kind.
    void Shutdown();

    // The kind's own start of a run, after the stored messages were released.
    virtual HRESULT StartProtocol2() = 0;
    // The kind's password and run fields of the device description, given the run's PIN; called
    // before the client's device description is applied.
    virtual void FillKindFields(const SecureText& pin, EnrolleeInfo* info) const = 0;

    // Hands the run the device description of `model_name` with the client's PIN, device
    // description and access point (which must have a full address over the air; over UPnP the
    // run's own and peer addresses stay zero); `registrar` selects UUID-R.
    HRESULT BuildDeviceInfo(const char* model_name, bool registrar);
    // Clears every extra in the run, pushes those of `own_messages`, starts the run and reports
    // an existing association to it.
    HRESULT StartRun(std::initializer_list<int> own_messages);
    // Credentials the run delivered as raw attributes: kept and announced.
    void OnRawCredentials(const BYTE* data, UINT length);

    // Replaces the PIN; answers the one it replaced.
    SecureText ExchangePin(SecureText pin);
    ComPtr<IKrlAttrList> Credentials();

    // Calls the client's listener; the client may release its last reference inside the call.
    void FireEvent(KrlSupplicantEvent event, LONG data, BSTR text);
    // The client's event for a run's final result (success, failure, PIN failure, timeout);
    // other codes fire nothing.
    void FireProtocolResult(INT code);
    HRESULT StoreProtocolMsg(int type, IKrlAttrList* list);
    // The extras of `type` (plain, and for M4 to M8 also encrypted) into the run; none when
    // `clear` is set.
    void PushMsgOtherAttributes(int type, bool clear);
    void PushAllMsgOtherAttributes(bool clear);

    ComPtr<ISupplicantMain> root_;
    ComPtr<ISupplicant> run_;             // set by Initialize, then constant
    ComPtr<CKrlAdapter> adapter_object_;  // set by Initialize, then constant; none over UPnP
    ComPtr<IUPnPDevice> upnp_device_;     // set by Initialize, then constant; none over the air
    bool wps_eapol_start_ = false;        // guarded by message_lock_
    BYTE uuid_[16] = {};

    std::recursive_mutex message_lock_;  // guards messages_, extras_ and wps_eapol_start_

    std::mutex values_lock_;  // guards the values below and the kind's own (copied in and out)
    SecureText pin_;
    ComPtr<IKrlAttrList> ap_;
    ComPtr<IKrlAttrList> device_info_;
    ComPtr<IKrlAttrList> credentials_;

private:
    static DWORD FreeOnOwnThread(LPVOID supplicant);

    static size_t ExtraIndex(int type, bool encrypted) {
        return 2 * static_cast<size_t>(type - kFirstMessage) + (encrypted ? 1 : 0);
    }

    bool initialized_ = false;
    bool adapter_listening_ = false;

    std::recursive_mutex listener_lock_;  // guards listener_; held while it runs
    ComPtr<IKrlSupplicantListener> listener_;
    std::array<ComPtr<IKrlAttrList>, kMessageCount> messages_;
    std::array<ComPtr<IKrlAttrList>, 2 * kMessageCount> extras_;
};
