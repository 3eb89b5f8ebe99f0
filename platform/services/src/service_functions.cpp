// OpenSCManagerW, OpenServiceW, QueryServiceStatus, StartServiceW, ControlService and
// CloseServiceHandle over the service records.
#include <string>

#include "service_handles.h"
#include "service_records.h"
#include "services/services.h"

namespace {

using services::FindHandle;
using services::HandleRecord;

// The specific rights that each generic right stands for on one kind of object.
struct GenericMapping {
    DWORD read, write, execute, all;
};
// Connect belongs to execute and not to read, so GENERIC_READ alone would not include it;
// OpenSCManagerW adds it to every request.
constexpr GenericMapping kManagerMapping{
    STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
    STANDARD_RIGHTS_READ | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
    STANDARD_RIGHTS_READ | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
constexpr GenericMapping kServiceMapping{STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG |
                                             SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
                                             SERVICE_ENUMERATE_DEPENDENTS,
                                         STANDARD_RIGHTS_READ | SERVICE_CHANGE_CONFIG,
                                         STANDARD_RIGHTS_READ | SERVICE_START | SERVICE_STOP |
                                             SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL,
                                         SERVICE_ALL_ACCESS};

// Clears the generic bits and adds the specific rights they stand for; other bits pass through
// unchanged. On a service, GENERIC_READ | SERVICE_START becomes 0x2008D | 0x10 = 0x2009D. The
// result can be compared bit by bit with the granted rights, which a generic bit left in would
// spoil.
DWORD MapGeneric(DWORD access, const GenericMapping& mapping) {
    DWORD mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ) {
        mapped |= mapping.read;
    }
    if (access & GENERIC_WRITE) {
        mapped |= mapping.write;
    }
    if (access & GENERIC_EXECUTE) {
        mapped |= mapping.execute;
    }
    if (access & GENERIC_ALL) {
        mapped |= mapping.all;
    }
    return mapped;
}

bool IsEmpty(LPCWSTR text) {
    return text == nullptr || *text == u'\0';
}

// The live service handle with `right`, or none with the error set.
std::optional<HandleRecord> ServiceWith(SC_HANDLE handle, DWORD right) {
    std::optional<HandleRecord> record = FindHandle(handle);
    // A manager handle is as wrong here as an unknown one and gets the same error.
    if (!record || record->isManager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    // Compares with the rights fixed when the handle was opened, not with those in the service's
    // record now, so a later change of the record affects only new handles.
    if ((record->access & right) != right) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return record;
}

// The service's state now, or none with ERROR_SERVICE_DOES_NOT_EXIST once its record is gone.
std::optional<DWORD> CurrentState(const HandleRecord& record) {
    // Reads the record anew on each call, since another process may have changed or removed it
    // while the handle was open.
    const std::optional<services::ServiceRecord> service = services::ReadService(record.service);
    if (!service) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return std::nullopt;
    }
    return service->state;
}

// Fills `status` with the service's state now.
BOOL ReportStatus(const HandleRecord& record, LPSERVICE_STATUS status) {
    // `status` is left untouched on failure. Only a running service reports SERVICE_ACCEPT_STOP,
    // in step with ControlService, which stops a service only from that state.
    const std::optional<DWORD> state = CurrentState(record);
    if (!state) {
        return FALSE;
    }
    *status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS,
                             *state,
                             *state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0u,
                             ERROR_SUCCESS,
                             0,
                             0,
                             0};
    return TRUE;
}

// Moves the service from state `from` to `to`, and fails with `refusal` in any other state.
// Starting passes SERVICE_STOPPED as `from`, so a paused service is also refused with
// ERROR_SERVICE_ALREADY_RUNNING.
BOOL ChangeState(const HandleRecord& record, DWORD from, DWORD refusal, DWORD to) {
    const std::optional<DWORD> state = CurrentState(record);
    if (!state) {
        return FALSE;
    }
    if (*state != from) {
        SetLastError(refusal);
        return FALSE;
    }
    // A write that fails is reported as the service no longer existing.
    if (!services::WriteServiceState(record.service, to)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

SC_HANDLE OpenSCManagerW(LPCWSTR machine_name, LPCWSTR database_name, DWORD desired_access) {
    if (!IsEmpty(machine_name)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    // Unlike the machine name, only null stands for the default here; any other text must match
    // exactly, including case.
    if (database_name != nullptr && std::u16string(database_name) != u"ServicesActive") {
        SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
        return nullptr;
    }
    // Every opening asks for connect.
    const DWORD wanted = MapGeneric(desired_access, kManagerMapping) | SC_MANAGER_CONNECT;
    // All wanted rights must be granted; there is no handle with only part of them.
    if ((services::ManagerAccess() & wanted) != wanted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Stores the rights asked for, not all those granted, so the handle allows no more than its
    // opener requested. A manager has no service name.
    return services::AddHandle({true, {}, wanted});
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR service_name, DWORD desired_access) {
    // Every manager handle holds the connect right, so being one is enough to open a service.
    const std::optional<HandleRecord> managerRecord = FindHandle(manager);
    if (!managerRecord || !managerRecord->isManager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The name becomes one key name under the Services key; a backslash would make it a path to a
    // deeper key.
    if (IsEmpty(service_name) ||
        std::u16string_view(service_name).find(u'\\') != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const std::u16string name(service_name);
    const std::optional<services::ServiceRecord> service = services::ReadService(name);
    if (!service) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    // A request for no rights passes the check below and gives a handle that ServiceWith then
    // refuses for every operation.
    const DWORD wanted = MapGeneric(desired_access, kServiceMapping);
    if ((service->access & wanted) != wanted) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return services::AddHandle({false, name, wanted});
}

// Works for manager and service handles alike. Closing one a second time finds no entry and fails.
BOOL CloseServiceHandle(SC_HANDLE handle) {
    if (!services::RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    const std::optional<HandleRecord> record = ServiceWith(service, SERVICE_QUERY_STATUS);
    if (!record) {
        return FALSE;
    }
    if (status == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ReportStatus(*record, status);
}

BOOL StartServiceW(SC_HANDLE service, DWORD /*argument_count*/, LPCWSTR* /*arguments*/) {
    const std::optional<HandleRecord> record = ServiceWith(service, SERVICE_START);
    if (!record) {
        return FALSE;
    }
    // The state goes straight to running, without passing through SERVICE_START_PENDING, so a
    // caller has nothing to wait for.
    return ChangeState(*record, SERVICE_STOPPED, ERROR_SERVICE_ALREADY_RUNNING, SERVICE_RUNNING);
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    if (status == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The control decides which right the handle needs, so an unknown control is refused before
    // the handle is looked at.
    DWORD right = 0;
    if (control == SERVICE_CONTROL_STOP) {
        right = SERVICE_STOP;
    } else if (control == SERVICE_CONTROL_INTERROGATE) {
        right = SERVICE_INTERROGATE;
    } else {
        SetLastError(ERROR_INVALID_SERVICE_CONTROL);
        return FALSE;
    }
    const std::optional<HandleRecord> record = ServiceWith(service, right);
    if (!record) {
        return FALSE;
    }
    // Interrogating changes nothing and goes straight to the report.
    if (control == SERVICE_CONTROL_STOP &&
        !ChangeState(*record, SERVICE_RUNNING, ERROR_SERVICE_NOT_ACTIVE, SERVICE_STOPPED)) {
        return FALSE;
    }
    // Reads the state again after the change instead of assuming it. If the record vanished in
    // between, the call fails although the stop was written.
    return ReportStatus(*record, status);
}
