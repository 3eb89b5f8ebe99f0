// IKrlEngMode: an engine mode, the state machine that carries out the steps of one engine task
// (CEngFsmEap over the adapter, CEngFsmUpnp through an access point's UPnP device). The engine owns its one mode object and
// calls it on the engine thread only; the mode reaches the engine through IKrlEngineHost
// (krl_engine_host.h).
#pragma once

#include <memory>

#include "win32/types.h"

// One record of the engine's event queue.
struct KrlEngineEvent {
    int first;  // the event number (named `first` for the queue's remove-all)
    int data;
};

// The engine's internal events; the numbers are the trace vocabulary's indexes.
enum KrlEngineEventId : int {
    TEvt_None = 0,
    TEvt_Exit = 1,
    TEvt_TerminateRunMode = 2,
    TEvt_SelectRunMode = 3,
    TEvt_RestartRunMode = 4,
    MAX_TOPLEVEL_EVENT = 5,
    SEvt_Init = 6,
    SEvt_Start = 7,
    SEvt_GetScanlist = 8,
    SEvt_Associated = 9,
    SEvt_ProtocolSuccess = 10,
    SEvt_ProtocolFailure = 11,
    SEvt_ApProtocolTimeOut = 12,
    SEvt_PinEntered = 13,
    SEvt_AssociateTimeout = 14,
    SEvt_Disassociated = 15,
    SEvt_PushbuttonTimeout = 16,
    SEvt_AssociateTimeout2 = 17,
    SEvt_ProtocolTimeout = 18,
    SEvt_ProtocolWillSucceed = 19,
    kEngineEventCount = 20,
};

class IKrlEngMode {
public:
    virtual HRESULT Start() = 0;
    // True when the event was handled.
    virtual bool OnEvent(const KrlEngineEvent& event) = 0;
    virtual bool Stop() = 0;
    virtual ~IKrlEngMode() = default;
};

class IKrlEngineHost;

// The engine mode for runs through an access point's UPnP device (CEngFsmUpnp): registrar modes
// with a UPnP device and the external registrar.
std::unique_ptr<IKrlEngMode> CreateUpnpEngineMode(IKrlEngineHost* host);
