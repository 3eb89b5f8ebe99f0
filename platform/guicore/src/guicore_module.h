// guicore's own module, where its dialog templates and texts are found.
#pragma once

#include "window/cstring.h"
#include "window/resources.h"

namespace guicore {

HMODULE Module();
// String `id` of guicore's resources (empty when missing).
CString LoadOwnString(UINT id);

}  // namespace guicore
