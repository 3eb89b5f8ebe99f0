// CKrlEnrollee: the supplicant object of kind KrlSuppType_Enrollee. It joins a network through an
// access point's registrar: it wraps one enrollee run of the registration-protocol library, feeds
// it the device description, the PIN and the adapter's frames and link events, and turns what the
// run reports into attribute lists and KrlSupplicantEvent callbacks. It also announces its Simple
// Configuration elements through the adapter.
//
// Threads and locks as CKrlSupplicant's.
#pragma once

#include "krl_supplicant.h"

class CKrlEnrollee final : public CKrlSupplicant {
public:
    ~CKrlEnrollee() override;

    // IKrlSupplicant (the enrollee's part)
    HRESULT SetPin(BSTR pin) override;
    void ForgetPin() override;
    HRESULT SetCredentials(IKrlAttrList* pApCredentials) override;
    HRESULT SetDeviceInfo(IKrlAttrList* pDeviceInfo) override;
    HRESULT GetDiscoveryMessage(IKrlAttrList** ppDiscoveryMsg) override;

    // ISupplicantListener (the run's thread)
    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;

    HRESULT Initialize(ISupplicantMain* root, IKrlAdapter* adapter);

private:
    HRESULT StartProtocol2() override;
    void FillKindFields(const SecureText& pin, EnrolleeInfo* info) const override;
    void UpdateBroadcastIEs();
    ComPtr<IKrlAttrList> BuildBroadcastIEs();
    void OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length);

    // Guarded by values_lock_.
    int discovery_type_ = KrlMsgType_M2;
    ComPtr<IKrlAttrList> capabilities_;
};
