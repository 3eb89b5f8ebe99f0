// CKrlRegistrar: the supplicant object of the registrar kinds (KrlSuppType_Registrar_*). Over the
// air through an adapter it runs the registration protocol against an access point acting as
// enrollee, with the access point's PIN, to read its settings, to configure an unconfigured one
// or to give it new settings.
//
// Credentials are reported (KrlSuppEvt_ReceivedCredentials) only when the access point's settings
// were received. A run that was to configure the access point but had no usable credential sends
// none and ends as a failure, not as a success.
//
// Threads as the enrollee's: IKrlSupplicant2 on the client's threads, ISupplicantListener on the
// run's thread, IAdapterListener on the adapter link's receive thread; values_lock_ guards what
// they share.
#pragma once

#include <mutex>
#include <string>

#include "adapter_listener.h"
#include "krl_supplicant.h"

class CKrlRegistrar final : public CKrlSupplicant,
                            public ISupplicantListener,
                            public IAdapterListener {
public:
    static constexpr const char16_t* kPushButtonPin = u"00000000";

    CKrlRegistrar();
    ~CKrlRegistrar() override;

    // IKrlSupplicant (the registrar's part)
    HRESULT SetPin(BSTR pin) override;
    void ForgetPin() override;
    HRESULT GetProtocolCredentials(IKrlAttrList** ppApCredentials) override;
    HRESULT SetCredentials(IKrlAttrList* pApCredentials) override;
    HRESULT SetAp(IKrlAttrList* pApInfo) override;
    HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) override;
    HRESULT GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) override;

    // ISupplicantListener (the run's thread)
    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

    // IAdapterListener (the adapter link's receive thread)
    INT OnPacketReceived(const BYTE* frame, UINT length) override;
    INT OnAdapterEvent(int event, const void* data, UINT length) override;

    HRESULT Initialize(ISupplicantMain* root, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                       KrlSupplicantType type);

private:
    HRESULT StartProtocol2() override;
    HRESULT BuildDeviceInfo();
    void OnUpdateCredentials(const BYTE* data, UINT length);
    bool DiscoverCredentials(const BYTE* data, UINT length, bool configuring);
    void ConfigureAp();
    bool ApIsConfigured();
    void OnResult(INT code);
    void OnRawCredentials(const BYTE* data, UINT length);
    void OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length);
    ComPtr<IKrlAttrList> Credentials();
    void SetRunCredentials(IKrlAttrList* list);

    bool initialized_ = false;
    bool adapter_listening_ = false;
    KrlSupplicantType type_ = KrlSuppType_None;
    BYTE uuid_[16] = {};

    std::mutex values_lock_;  // guards the values below (copied in and out)
    std::u16string pin_;
    ComPtr<IKrlAttrList> ap_;
    ComPtr<IKrlAttrList> device_info_;
    ComPtr<IKrlAttrList> credentials_;
    bool configure_refused_ = false;  // this run's access point got no credential to configure
};
