// Whether a Windows service runs, asked of the service control manager.
#pragma once

#include "win32/types.h"

// True when the service is installed and its state is SERVICE_RUNNING; false for any other
// state and when the manager or the service cannot be opened or queried.
bool IsServiceRunning(LPCWSTR name);
