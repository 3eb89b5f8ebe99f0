// The texts of the reason codes the service gives.
#pragma once

#include "win32/types.h"

namespace wlan {

// Null for a code the service does not give.
const WCHAR* ReasonText(DWORD reason);

}  // namespace wlan
