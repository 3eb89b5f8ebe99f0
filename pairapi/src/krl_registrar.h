// CKrlRegistrar: the supplicant object of the registrar kinds (KrlSuppType_Registrar_*). Over the
// air through an adapter it runs the registration protocol against an access point acting as
// enrollee, with the access point's PIN, to read its settings, to configure an unconfigured one
// or to give it new settings.
//
// Credentials are reported (KrlSuppEvt_ReceivedCredentials) only when the access point's settings
// were received. A run that was to configure the access point but had no usable credential sends
// none and ends as a failure, not as a success.
//
// Threads and locks as CKrlSupplicant's.
#pragma once

#include "krl_supplicant.h"

class CKrlRegistrar final : public CKrlSupplicant {
public:
    ~CKrlRegistrar() override;

    // IKrlSupplicant (the registrar's part)
    HRESULT SetPin(BSTR pin) override;
    void ForgetPin() override;
    HRESULT SetCredentials(IKrlAttrList* pApCredentials) override;
    HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) override;
    HRESULT GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) override;

    // ISupplicantListener (the run's thread)
    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;

    HRESULT Initialize(ISupplicantMain* root, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                       KrlSupplicantType type);

private:
    HRESULT StartProtocol2() override;
    void FillKindFields(const SecureText& pin, EnrolleeInfo* info) const override;
    void OnUpdateCredentials(const BYTE* data, UINT length);
    bool DiscoverCredentials(const BYTE* data, UINT length, bool configuring);
    void ConfigureAp();
    bool ApIsConfigured();
    void OnResult(INT code);
    void OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length);
    void SetRunCredentials(IKrlAttrList* list);

    KrlSupplicantType type_ = KrlSuppType_None;

    // Guarded by values_lock_: this run's access point got no credential to configure.
    bool configure_refused_ = false;
};
