// What the module registers: the registration script of KrlApi (krl_api.rgs, embedded by the
// build; %MODULE% stands for the module's path) and the type library PAIRAPILib.
#pragma once

#include "com/type_library.h"

extern const char16_t kKrlApiRegistrationScript[];
extern const TypeLibDescription kPairapiTypeLibrary;

// Registers, or unregisters, the script and the type library with this module's path.
HRESULT RegisterPairapiServer();
HRESULT UnregisterPairapiServer();
