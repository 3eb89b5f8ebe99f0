// CKrlEngine, the object behind IKrlEngine2: it carries out one setup task (engine mode) on an
// adapter from start to end. Every step runs on the engine thread as the reaction to one queued
// event; the steps belong to the engine mode (CEngFsmEap). The registration protocol is run by a
// supplicant the engine creates through IKrlApi::CreateSupplicant and listens to.
//
// Threads: client calls on any thread (they copy values and post); the engine thread (the mode's
// steps, most client events); the timer thread (only posts); the adapter link's receive thread
// (the mode's adapter listener, only posts); the registration-protocol thread (supplicant events:
// credentials and message events are fired there, the others posted).
//
// Life: the engine thread holds a reference of its own. When only that one is left the engine
// thread is told to end: a release on an ordinary client thread waits for it and then frees the
// engine; a release from inside one of the engine's events (on the engine thread or the
// registration-protocol thread) returns at once and the engine thread frees the engine as its
// last act, so neither waits for itself.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "com/com_ptr.h"
#include "com/object_base.h"
#include "krl_eng_mode.h"
#include "krl_engine_host.h"
#include "krl_pin.h"
#include "no_ref_com_object.h"
#include "pairapi/krl_interfaces.h"
#include "runtime/event_queue.h"
#include "runtime/os_thread.h"
#include "runtime/timer_thread.h"

class CKrlEngine final : public ComObject<CKrlEngine, IKrlEngine2>,
                         public IRunnable,
                         public ITimerListener,
                         private IKrlEngineHost {
public:
    static constexpr bool kAnswersIdentityQuery = true;
    static constexpr const char16_t* kDefaultPin = kPushButtonPin;

    CKrlEngine();

    ULONG Release() override;

    // IKrlEngine
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT SetListener(IKrlEngineListener* pListener) override;
    HRESULT SetPin(BSTR pin) override;
    HRESULT SetAp(IKrlAttrList* pApInfo) override;
    HRESULT SetCredentials(IKrlAttrList* pApCredentials) override;
    HRESULT GetProtocolAp(IKrlAttrList** ppApInfo) override;
    HRESULT GetProtocolCredentials(IKrlAttrList** ppApCredentials) override;
    HRESULT GetProtocolUpnpDeviceName(BSTR* pUniqueDeviceName) override;
    HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) override;
    HRESULT GetProtocolDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) override;
    HRESULT SetFeatureValue(KrlEngineFeatureType featureType, LONG value) override;
    HRESULT GetFeatureValue(KrlEngineFeatureType featureType, LONG* pValue) override;
    // IKrlEngine2
    HRESULT GetProtocolMsg(KrlMessageType msgType, IKrlAttrList** ppMsg) override;
    HRESULT SetMsgOtherAttributes(KrlMessageType msgType, VARIANT_BOOL bEncrypted,
                                  IKrlAttrList* pAttributes) override;

    // Class operations.
    virtual HRESULT OnSupplicantEvent(KrlSupplicantEvent event, LONG data, BSTR text);
    HRESULT Init(KrlEngineMode mode, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                 IKrlApi* api);
    // Tells the engine thread to end (it stops the mode on its way out).
    HRESULT Shutdown();

    // IRunnable (the engine thread)
    DWORD Run() override;
    // ITimerListener (the timer thread)
    void OnTimer(int timer_id) override;

private:
    using Base = ComObject<CKrlEngine, IKrlEngine2>;

    class SupplicantListenThunk final : public NoRefComObject<IKrlSupplicantListener> {
    public:
        explicit SupplicantListenThunk(CKrlEngine* engine) : engine_(engine) {}
        HRESULT OnKrlSupplicantEvent(KrlSupplicantEvent event, LONG data, BSTR text) override;

    private:
        CKrlEngine* engine_;
    };

    ~CKrlEngine() override;

    // IKrlEngineHost (for the engine mode)
    void PostEvent(int event, int data) override;
    void FireEvent(KrlEngineEvents event, LONG data, BSTR text) override;
    void SetTimer(int timer, DWORD milliseconds) override;
    void KillTimer(int timer) override;
    KrlEngineMode Mode() const override { return current_mode_; }
    IKrlAdapter2* OwnAdapter() override;
    bool LegacyAssociateFallback() override;
    HRESULT StartSupplicant() override;
    void StopSupplicant() override;
    ComPtr<IKrlSupplicant2> Supplicant() override;
    void HandPinToSupplicant() override;
    void ForgetSupplicantPin() override;
    void ClearPin() override;
    ComPtr<IKrlAttrList> ClientAp() override;
    ComPtr<IKrlAttrList> Credentials() override;
    ComPtr<IKrlAttrList> DeviceInfo() override;
    DWORD ApProtocolTimeout() const override { return ap_protocol_timeout_; }
    DWORD ApAssociateTimeout() const override { return ap_associate_timeout_; }
    DWORD ProtocolTimeout() const override { return protocol_timeout_; }
    void SetProtocolAp(IKrlAttrList* list) override;
    void SetDiscoveryMessage(IKrlAttrList* message) override;
    void SetUpnpDeviceName(const std::u16string& name) override;

    bool HandleTopLevel(const KrlEngineEvent& event);
    HRESULT SelectRunMode(KrlEngineMode mode);
    void EndEngineThread();
    SecureText Pin();

    ComPtr<IKrlApi> api_;
    COSThread thread_;
    CTimerThread timers_;
    CEventQueue<KrlEngineEvent> queue_;
    bool thread_started_ = false;
    std::atomic<bool> thread_frees_engine_{false};  // set before TEvt_Exit is posted

    std::recursive_mutex listener_lock_;  // guards listener_; held while it runs
    ComPtr<IKrlEngineListener> listener_;

    KrlEngineMode initial_mode_ = KrlEngMode_None;
    KrlEngineMode current_mode_ = KrlEngMode_None;  // engine thread
    std::unique_ptr<IKrlEngMode> mode_;             // engine thread

    std::atomic<bool> auto_legacy_associate_{true};
    std::atomic<DWORD> ap_protocol_timeout_{120000};
    std::atomic<DWORD> ap_associate_timeout_{6000};
    std::atomic<DWORD> protocol_timeout_{0};

    ComPtr<IKrlAdapter> adapter_;  // set by Init or the engine thread's first-adapter fallback
    ComPtr<IKrlUpnpDevice> upnp_device_;

    std::mutex values_lock_;  // guards the values below, held only to copy them
    SecureText pin_{std::u16string_view(kDefaultPin)};
    ComPtr<IKrlAttrList> client_ap_;
    ComPtr<IKrlAttrList> credentials_;
    ComPtr<IKrlAttrList> device_info_;
    ComPtr<IKrlAttrList> discovery_message_;
    std::u16string upnp_device_name_;

    std::recursive_mutex supplicant_lock_;  // guards supplicant_, extras_, protocol_ap_
    ComPtr<IKrlSupplicant2> supplicant_;
    std::array<ComPtr<IKrlAttrList>, 18> extras_;
    ComPtr<IKrlAttrList> protocol_ap_;

    SupplicantListenThunk thunk_{this};
};
