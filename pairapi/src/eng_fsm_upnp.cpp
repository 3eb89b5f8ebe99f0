/*
 * Runs the registrar protocol against one device, with handler_ as the current state: Init waits
 * for SEvt_Start, Run carries the protocol and Final reports a failure. States change through
 * SetHandler, which posts the event for the next state instead of calling it. RestartOrEnd decides
 * after each result whether Run begins again or the mode is finished. Start must precede the
 * events, as it creates the supplicant and leaves NotInitialized.
 */
#include "eng_fsm_upnp.h"

#include <memory>

#include "trace_message.h"

std::unique_ptr<IKrlEngMode> CreateUpnpEngineMode(IKrlEngineHost* host) {
    return std::make_unique<CEngFsmUpnp>(host);
}

HRESULT CEngFsmUpnp::Start() {
    if (HRESULT started = engine_->StartSupplicant(); FAILED(started))
        return started;
    handler_ = &CEngFsmUpnp::Init;
    return S_OK;
}

bool CEngFsmUpnp::Stop() {
    engine_->KillTimer(SEvt_ProtocolTimeout);
    engine_->StopSupplicant();
    return true;
}

void CEngFsmUpnp::SetHandler(Handler handler, int event) {
    handler_ = handler;
    if (event != 0)
        engine_->PostEvent(event, 0);
}

void CEngFsmUpnp::StopProtocol() {
    if (ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant())
        supplicant->StopProtocol();
}

bool CEngFsmUpnp::OnEvent(const KrlEngineEvent& event) {
    if (event.first == SEvt_ProtocolTimeout) {
        TraceMessage(3, u"Protocol failed due to Protocol timeout\n");
        // Stopped first: the run hands out no credential once the client hears it failed.
        StopProtocol();
        engine_->FireEvent(KrlEngEvt_ProtocolTimeout, 0, nullptr);
        SetHandler(&CEngFsmUpnp::Final, SEvt_ProtocolFailure);
        return true;
    }
    return (this->*handler_)(event);
}

bool CEngFsmUpnp::NotInitialized(const KrlEngineEvent&) {
    TraceMessage(2, u"Event with engine not initialized.\n");
    return false;
}

bool CEngFsmUpnp::Init(const KrlEngineEvent& event) {
    if (event.first == SEvt_PinEntered)
        return true;
    if (event.first != SEvt_Start)
        return false;
    engine_->FireEvent(KrlEngEvt_Starting, 0, nullptr);
    // Armed once, with 0 meaning no limit. Restarts do not renew it, so for an external registrar
    // it spans all runs.
    if (const DWORD timeout = engine_->ProtocolTimeout(); timeout != 0)
        engine_->SetTimer(SEvt_ProtocolTimeout, timeout);
    SetHandler(&CEngFsmUpnp::Run, SEvt_Init);
    return true;
}

void CEngFsmUpnp::StartRun() {
    ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant();
    if (!supplicant)
        return;
    engine_->HandPinToSupplicant();
    // Discovery only reads the access point's settings, so it has no credentials to hand over.
    if (engine_->Mode() != KrlEngMode_DiscoverAp)
        supplicant->SetCredentials(engine_->Credentials().Get());
    if (ComPtr<IKrlAttrList> description = engine_->DeviceInfo())
        supplicant->SetDeviceInfo(description.Get());
    engine_->FireEvent(KrlEngEvt_StartProtocol, 0, nullptr);
    supplicant->StartProtocol();
}

bool CEngFsmUpnp::RestartOrEnd(int result) {
    if (ExternalRegistrar()) {
        // Whatever the outcome, the next enrollee needs a PIN of its own from the client.
        engine_->ClearPin();
        // The handler stays on Run, so this event starts the next run once the current handler has
        // returned.
        engine_->PostEvent(SEvt_Init, 0);
        return true;
    }
    engine_->KillTimer(SEvt_ProtocolTimeout);
    SetHandler(&CEngFsmUpnp::Final, result);
    return false;
}

bool CEngFsmUpnp::Run(const KrlEngineEvent& event) {
    switch (event.first) {
    case SEvt_Init:
        StartRun();
        return true;
    case SEvt_ProtocolSuccess: {
        TraceMessage(3, u"KrlEngine ProtocolSuccess\n");
        StopProtocol();
        ComPtr<IKrlAttrList> message;
        if (ComPtr<IKrlSupplicant2> supplicant = engine_->Supplicant())
            supplicant->GetDiscoveryMessage(message.Put());
        engine_->SetDiscoveryMessage(message.Get());
        // Comes before the client's event because it clears the PIN: a PIN the client sets in
        // answer to the success is kept.
        RestartOrEnd(SEvt_ProtocolSuccess);
        engine_->FireEvent(KrlEngEvt_ProtocolSuccess, 0, nullptr);
        return true;
    }
    case SEvt_ProtocolFailure:
        StopProtocol();
        // Only a run that restarts reports a failed attempt here; in the other modes Final reports
        // the failure as the end.
        if (RestartOrEnd(SEvt_ProtocolFailure))
            engine_->FireEvent(KrlEngEvt_ProtocolAttemptFailed, 0, nullptr);
        return true;
    case SEvt_PinEntered:
        // A run under way holds the old PIN, so it is stopped and begun anew through StartRun,
        // which hands over the new one.
        StopProtocol();
        engine_->PostEvent(SEvt_Init, 0);
        return true;
    default:
        return false;
    }
}

bool CEngFsmUpnp::Final(const KrlEngineEvent& event) {
    switch (event.first) {
    case SEvt_Init:
    // Run has already told the client of the success, so the event is only consumed.
    case SEvt_ProtocolSuccess:
        return true;
    case SEvt_ProtocolFailure:
        TraceMessage(3, u"KrlEngine ProtocolFailed\n");
        engine_->FireEvent(KrlEngEvt_ProtocolFailed, 0, nullptr);
        return true;
    default:
        return false;
    }
}
