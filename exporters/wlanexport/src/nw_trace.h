// The module's trace state, shared by every object of the module in the process: the level (0 at
// load) and the listener, both guarded by one critical section that is held while a line is
// composed and delivered (the section is recursive, so a listener may set either on the same
// thread). The listener is held with a reference and remembered with the object that set it; when
// that object goes without clearing it, it is cleared, so it never dangles.
#pragma once

#include "profstore/krl_profile_store.h"

void NwSetTraceLevel(KrlTraceLevel level);
void NwSetTraceListener(IKrlProfileStoreListener* listener, const void* owner);
// Clears the listener when `owner` set it.
void NwForgetTraceListener(const void* owner);

// Delivers the line "NWF_PE: " ... when the module's level is `level` or higher.
void NwTrace(int level, const WCHAR* format, ...);
