// CKrlEnrollee: the supplicant object of kind KrlSuppType_Enrollee. It joins a network through an
// access point's registrar: it wraps one enrollee run of the registration-protocol library, feeds
// it the device description, the PIN and the adapter's frames and link events, and turns what the
// run reports into attribute lists and KrlSupplicantEvent callbacks. It also announces its Simple
// Configuration elements through the adapter.
//
// Threads: IKrlSupplicant2 on the client's threads (the engine thread for an engine's run);
// ISupplicantListener on the run's state-machine thread; IAdapterListener on the adapter link's
// receive thread. values_lock_ guards the values those threads share.
#pragma once

#include <mutex>
#include <string>

#include "adapter_listener.h"
#include "krl_supplicant.h"

class CKrlEnrollee final : public CKrlSupplicant,
                           public ISupplicantListener,
                           public IAdapterListener {
public:
    static constexpr const char16_t* kPushButtonPin = u"00000000";

    CKrlEnrollee();
    ~CKrlEnrollee() override;

    // IKrlSupplicant (the enrollee's part)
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

    HRESULT Initialize(ISupplicantMain* root, IKrlAdapter* adapter);

private:
    HRESULT StartProtocol2() override;
    HRESULT BuildDeviceInfo();
    void UpdateBroadcastIEs();
    ComPtr<IKrlAttrList> BuildBroadcastIEs();
    void OnCredentials(const BYTE* data, UINT length);
    void OnMessage(SuppEvent kind, INT code, const BYTE* data, UINT length);

    bool initialized_ = false;
    bool adapter_listening_ = false;
    BYTE uuid_[16] = {};

    std::mutex values_lock_;  // guards the values below (copied in and out)
    int discovery_type_ = KrlMsgType_M2;
    std::u16string pin_;
    ComPtr<IKrlAttrList> ap_;
    ComPtr<IKrlAttrList> device_info_;
    ComPtr<IKrlAttrList> credentials_;
    ComPtr<IKrlAttrList> capabilities_;
};

// The scan entry's KrlAttr_MACAddress holds at least the six bytes of an address.
bool HasFullMacAddress(IKrlAttrList* entry);
