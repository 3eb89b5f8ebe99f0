// The objects IKrlApi creates on top of the adapters: engines, supplicants and PINs. CKrlMain
// (krl_main.cpp) makes its checks (engine modes against adapter and UPnP device, supplicant types
// against their arguments), traces, and then calls these functions; it never sees the classes
// behind them. They are defined with the classes they create: CreateKrlEngine in krl_engine.cpp,
// CreateKrlEnrollee in krl_enrollee.cpp, GenerateKrlPin in krl_pin.cpp, CreateKrlRegistrar in
// krl_registrar.cpp.
#pragma once

#include "pairapi/krl_interfaces.h"
#include "wscproto/ISupplicantMain.h"

// A new CKrlEngine: referenced, CKrlEngine::Init (mode, adapter, UPnP device, api), queried for
// IKrlEngine into `engine`, creation reference released; the first failing step's result. The
// mode has been checked: an adapter for modes 1 and 2, a UPnP device for mode 6, one of them for
// modes 3 to 5 (either may be null otherwise). `api` is the creating CKrlMain.
HRESULT CreateKrlEngine(KrlEngineMode mode, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                        IKrlApi* api, IKrlEngine** engine);

// A new enrollee (KrlSuppType_Enrollee) on `adapter` (not null) using the registration-protocol
// root `root`, as IKrlSupplicant. `root` is held by the CKrlMain for its life; it is null while
// IKrlApi::Initialize has not created it (then the answer is a failure).
HRESULT CreateKrlEnrollee(ISupplicantMain* root, IKrlAdapter* adapter, IKrlSupplicant** supplicant);

// A new registrar of `type` (KrlSuppType_Registrar_*, or any other type but the enrollee) on
// `adapter` or `upnpDevice` (not both null), as IKrlSupplicant. `root` as for the enrollee.
HRESULT CreateKrlRegistrar(ISupplicantMain* root, IKrlAdapter* adapter, IKrlUpnpDevice* upnpDevice,
                           KrlSupplicantType type, IKrlSupplicant** supplicant);

// A new eight-digit PIN (GenerateEnrolleePin, krl_pin.h) as a BSTR the caller frees. `pin` not null.
HRESULT GenerateKrlPin(BSTR* pin);
