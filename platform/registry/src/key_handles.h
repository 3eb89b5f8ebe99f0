// The process's table of open registry handles: each handle names one key by its database id.
#pragma once

#include <optional>

#include "registry_database.h"
#include "win32/types.h"

// A new handle for `key`.
HKEY OpenKeyHandle(RegistryKeyId key);
// Forgets the handle; false when it is not an open handle.
bool CloseKeyHandle(HKEY handle);
bool IsPredefinedKey(HKEY handle);
// The key of a predefined root or an open handle; none for anything else.
std::optional<RegistryKeyId> KeyOfHandle(HKEY handle);
