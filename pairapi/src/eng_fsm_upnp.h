// CEngFsmUpnp: the engine mode for registrar runs with an access point through its UPnP device
// instead of the air: the external registrar always, and reading, configuring or setting an
// access point when the engine was given a UPnP device. There is no scan and no association: the
// engine's registrar supplicant talks to the one device. The external registrar restarts its run
// after every success or failure, without a PIN until the client sets one; a new PIN restarts the
// run at once. It reaches the engine only through IKrlEngineHost.
//
// Everything runs on the engine thread; the mode has no listener of its own.
#pragma once

#include "krl_eng_mode.h"
#include "krl_engine_host.h"

class CEngFsmUpnp final : public IKrlEngMode {
public:
    explicit CEngFsmUpnp(IKrlEngineHost* engine) : engine_(engine) {}

    HRESULT Start() override;
    bool OnEvent(const KrlEngineEvent& event) override;
    bool Stop() override;

private:
    using Handler = bool (CEngFsmUpnp::*)(const KrlEngineEvent& event);

    void SetHandler(Handler handler, int event);
    void StopProtocol();
    // The end of one run: the external registrar starts the next one (true), any other mode goes
    // to Final with `result` (false).
    bool RestartOrEnd(int result);
    void StartRun();
    bool ExternalRegistrar() const { return engine_->Mode() == KrlEngMode_RunExternalRegistrar; }

    bool NotInitialized(const KrlEngineEvent& event);
    bool Init(const KrlEngineEvent& event);
    bool Run(const KrlEngineEvent& event);
    bool Final(const KrlEngineEvent& event);

    IKrlEngineHost* const engine_;
    Handler handler_ = &CEngFsmUpnp::NotInitialized;
};
