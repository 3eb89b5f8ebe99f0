// The service control manager of Windows over service records in the registry.
//
// A service exists when HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Services\NAME" exists. Its
// record holds the state ("KrlState", a SERVICE_* state; stopped when missing) and the rights a
// caller is granted on it ("KrlAccess", SERVICE_* rights; the read rights when missing). The rights
// granted on the manager are "KrlManagerAccess" under the Services key (connect, enumerate and
// lock-status query when missing). An installer or a test writes these values; StartServiceW and
// ControlService(SERVICE_CONTROL_STOP) write the state. Every call reads the record again, so a
// change made by another process is seen at once.
//
// Handles are valid in the process that opened them; any other value answers
// ERROR_INVALID_HANDLE. Only the local machine and its active database exist.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

// Generic rights, mapped on each object to its read, write, execute and all rights.
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD STANDARD_RIGHTS_READ = 0x00020000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;

// Manager rights.
constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_LOCK = 0x0008;
constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

// Service rights.
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

// Service types and states.
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
constexpr DWORD SERVICE_PAUSE_PENDING = 6;
constexpr DWORD SERVICE_PAUSED = 7;

// Controls, and the controls a service accepts.
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

// Null or empty machine names the local machine (another one: RPC_S_SERVER_UNAVAILABLE); null or
// "ServicesActive" the database (another one: ERROR_DATABASE_DOES_NOT_EXIST). Rights beyond those
// granted: ERROR_ACCESS_DENIED.
SC_HANDLE OpenSCManagerW(LPCWSTR machine_name, LPCWSTR database_name, DWORD desired_access);
// ERROR_SERVICE_DOES_NOT_EXIST for a service without record, ERROR_INVALID_NAME for a null or
// empty name or one holding '\', ERROR_ACCESS_DENIED for rights beyond those granted.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR service_name, DWORD desired_access);
BOOL CloseServiceHandle(SC_HANDLE handle);
// Needs SERVICE_QUERY_STATUS on the handle.
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// Needs SERVICE_START; ERROR_SERVICE_ALREADY_RUNNING unless the service is stopped. The service
// runs when the call returns. The arguments are accepted and not used.
BOOL StartServiceW(SC_HANDLE service, DWORD argument_count, LPCWSTR* arguments);
// SERVICE_CONTROL_STOP needs SERVICE_STOP and stops a running service (ERROR_SERVICE_NOT_ACTIVE
// otherwise); SERVICE_CONTROL_INTERROGATE needs SERVICE_INTERROGATE. Both fill `status` with the
// state after the control; other controls answer ERROR_INVALID_SERVICE_CONTROL.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
