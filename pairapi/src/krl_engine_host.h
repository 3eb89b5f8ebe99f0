// IKrlEngineHost: what an engine mode may ask of the engine that runs it (CKrlEngine implements
// it and hands it to the mode it creates). The mode drives the engine's timers, queue, client
// events and supplicant through it, reads the client's settings and stores the run's results; it
// never sees the engine's class.
//
// Threads: PostEvent and FireEvent on any thread (the mode's adapter listener posts from the
// adapter link's receive thread); everything else on the engine thread only.
#pragma once

#include <string>

#include "com/com_ptr.h"
#include "pairapi/krl_interfaces.h"

class IKrlEngineHost {
public:
    // The engine's queue, client listener and timers. A timer posts its number as an event.
    virtual void PostEvent(int event, int data) = 0;
    virtual void FireEvent(KrlEngineEvents event, LONG data, BSTR text) = 0;
    virtual void SetTimer(int timer, DWORD milliseconds) = 0;
    // Also drops the timer's events still in the queue.
    virtual void KillTimer(int timer) = 0;

    // The engine mode being run.
    virtual KrlEngineMode Mode() const = 0;

    // The adapter the run uses when it is this module's own adapter object; null for a foreign
    // object (only the module's own adapter can be driven). No reference is added: the engine
    // holds the adapter while the mode runs.
    virtual IKrlAdapter2* OwnAdapter() = 0;
    // An association that timed out is retried once with the legacy association: the client
    // left the feature on and the adapter's driver is below NDIS 6.
    virtual bool LegacyAssociateFallback() = 0;

    // The supplicant of the mode's runs: created for the engine mode (the engine listens to it),
    // handed out, and stopped and dropped.
    virtual HRESULT StartSupplicant() = 0;
    virtual void StopSupplicant() = 0;
    virtual ComPtr<IKrlSupplicant2> Supplicant() = 0;
    // Hands the run's password to the supplicant: the push-button password in the push-button
    // mode whatever PIN the client set, else the client's PIN (an empty one makes the supplicant
    // forget the PIN it holds). Once a run has ended the supplicant forgets it again.
    virtual void HandPinToSupplicant() = 0;
    virtual void ForgetSupplicantPin() = 0;
    // Empties the client's PIN: the next run has none until the client sets one.
    virtual void ClearPin() = 0;

    // The client's settings (copies; the client may change them at any time).
    virtual ComPtr<IKrlAttrList> ClientAp() = 0;
    virtual ComPtr<IKrlAttrList> Credentials() = 0;
    virtual ComPtr<IKrlAttrList> DeviceInfo() = 0;
    virtual DWORD ApProtocolTimeout() const = 0;
    virtual DWORD ApAssociateTimeout() const = 0;
    virtual DWORD ProtocolTimeout() const = 0;  // 0: none

    // The results of a successful run, for the client's GetProtocol... calls.
    virtual void SetProtocolAp(IKrlAttrList* list) = 0;
    virtual void SetDiscoveryMessage(IKrlAttrList* message) = 0;
    virtual void SetUpnpDeviceName(const std::u16string& name) = 0;

protected:
    ~IKrlEngineHost() = default;
};
