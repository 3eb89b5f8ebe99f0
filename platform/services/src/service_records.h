// The service records in the registry: what the manager grants, whether a service exists, its
// state and the rights it grants, and writing its state.
#pragma once

#include <optional>
#include <string>

#include "win32/types.h"

namespace services {

// The rights granted on the manager.
DWORD ManagerAccess();
// The record of a service: none when it is not installed.
struct ServiceRecord {
    DWORD state = 0;
    DWORD access = 0;
};
std::optional<ServiceRecord> ReadService(const std::u16string& name);
bool WriteServiceState(const std::u16string& name, DWORD state);

}  // namespace services
