// The handles of the service control manager: the manager's and each opened service's, with the
// rights they were opened with. Handles live until CloseServiceHandle; one that is not live
// (closed, or never handed out) is refused. Safe on any thread.
#pragma once

#include <optional>
#include <string>

#include "services/services.h"

namespace services {

struct HandleRecord {
    bool isManager = false;
    std::u16string service;  // empty for the manager
    DWORD access = 0;        // the rights granted on the handle, generic rights mapped
};

SC_HANDLE AddHandle(HandleRecord record);
std::optional<HandleRecord> FindHandle(SC_HANDLE handle);
bool RemoveHandle(SC_HANDLE handle);

}  // namespace services
