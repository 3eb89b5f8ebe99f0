// The service control manager follows the service records: existence, state and the caller's
// rights, and start and stop write the state another opening then sees.
#include <gtest/gtest.h>

#include "registry_testing/temp_registry.h"
#include "services/services.h"
#include "services_testing/service_records.h"

namespace {

using services_testing::InstallService;

// Closes a handle on every path.
struct Handle {
    SC_HANDLE value = nullptr;
    ~Handle() {
        // An open that was refused leaves null here, and there is nothing to close.
        if (value != nullptr) {
            CloseServiceHandle(value);
        }
    }
};

// Reads the state through a manager and service handle of its own, so it shows what another
// opening sees, not what the handle under test remembers. A refused open or query gives 0, which
// is none of the SERVICE_* states, so a comparison with a real state then fails.
DWORD StateOf(const char16_t* name) {
    Handle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    Handle service{OpenServiceW(manager.value, name, SERVICE_QUERY_STATUS)};
    SERVICE_STATUS status{};
    return QueryServiceStatus(service.value, &status) ? status.dwCurrentState : 0;
}

TEST(Services, QueryFollowsTheRecordAndItsRemoval) {
    InstallService(u"QueryOne", SERVICE_RUNNING);
    Handle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    ASSERT_NE(manager.value, nullptr);
    // The record was written as QueryOne, so this opening also shows that service names match
    // without regard to case.
    Handle service{OpenServiceW(manager.value, u"queryone", SERVICE_QUERY_STATUS)};
    ASSERT_NE(service.value, nullptr);

    SERVICE_STATUS status{};
    ASSERT_TRUE(QueryServiceStatus(service.value, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_EQ(status.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(status.dwControlsAccepted, SERVICE_ACCEPT_STOP);

    // The handle stays open while its record is rewritten: the query must read the record again
    // and not answer with the state found at opening.
    InstallService(u"QueryOne", SERVICE_STOPPED);
    ASSERT_TRUE(QueryServiceStatus(service.value, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);

    // Removing the record does not close the handle. The error therefore names the missing service
    // and not an invalid handle.
    services_testing::RemoveService(u"QueryOne");
    EXPECT_FALSE(QueryServiceStatus(service.value, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(Services, OpeningIsRefusedWithTheErrorsOfItsCause) {
    // No rights are given, so the record has no KrlAccess value and the default read rights apply.
    // They hold neither SERVICE_START nor SERVICE_STOP, which the access cases below rely on.
    InstallService(u"ReadOnly", SERVICE_STOPPED);
    // Naming the active database must work just as passing null does. ServicesFailed further down
    // is refused.
    Handle manager{OpenSCManagerW(nullptr, u"ServicesActive", SC_MANAGER_CONNECT)};
    ASSERT_NE(manager.value, nullptr);
    struct Case {
        const char16_t* name;
        DWORD access;
        DWORD error;
    };
    // An empty name and one with a backslash are refused as names, before any lookup could report
    // a missing service. GENERIC_EXECUTE is denied because it maps to rights that include starting
    // and stopping.
    const Case cases[] = {
        {u"NotInstalled", SERVICE_QUERY_STATUS, ERROR_SERVICE_DOES_NOT_EXIST},
        {u"", SERVICE_QUERY_STATUS, ERROR_INVALID_NAME},
        {u"Read\\Only", SERVICE_QUERY_STATUS, ERROR_INVALID_NAME},
        {u"ReadOnly", SERVICE_START | SERVICE_STOP, ERROR_ACCESS_DENIED},
        {u"ReadOnly", GENERIC_EXECUTE, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Clears the error of the case before. Two neighbouring cases expect ERROR_INVALID_NAME,
        // and the second could otherwise pass on the first one's leftover.
        SetLastError(0);
        EXPECT_EQ(OpenServiceW(manager.value, c.name, c.access), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(OpenServiceW(nullptr, u"ReadOnly", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The manager's own refusals: another machine, another database, and a right that is missing
    // from the default grant.
    EXPECT_EQ(OpenSCManagerW(u"\\\\other", nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(OpenSCManagerW(nullptr, u"ServicesFailed", SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
    EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Services, StartAndStopNeedTheirRightsAndWriteTheState) {
    // The record grants three rights, and the two handles below ask for different parts of them.
    // What counts later is what a handle asked for, not all that the record would allow.
    InstallService(u"Controlled", SERVICE_STOPPED,
                   SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP);
    Handle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    Handle queryOnly{OpenServiceW(manager.value, u"Controlled", SERVICE_QUERY_STATUS)};
    ASSERT_NE(queryOnly.value, nullptr);
    // The record grants SERVICE_START, but this handle was opened for queries only. The state is
    // read back to show that the refused start wrote nothing.
    EXPECT_FALSE(StartServiceW(queryOnly.value, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(StateOf(u"Controlled"), SERVICE_STOPPED);

    Handle control{OpenServiceW(manager.value, u"Controlled", SERVICE_START | SERVICE_STOP)};
    ASSERT_NE(control.value, nullptr);
    SERVICE_STATUS status{};
    // From here the order matters, since each step relies on the state the last one left: stopping
    // a stopped service fails, the first start makes it running, the second start fails, and the
    // stop returns it to stopped.
    EXPECT_FALSE(ControlService(control.value, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    ASSERT_TRUE(StartServiceW(control.value, 0, nullptr));
    EXPECT_EQ(StateOf(u"Controlled"), SERVICE_RUNNING);
    EXPECT_FALSE(StartServiceW(control.value, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
    ASSERT_TRUE(ControlService(control.value, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(StateOf(u"Controlled"), SERVICE_STOPPED);
    // The start-and-stop handle cannot query.
    EXPECT_FALSE(QueryServiceStatus(control.value, &status));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The service is stopped at this point, yet the error is not ERROR_SERVICE_NOT_ACTIVE: the
    // control code is refused ahead of the state.
    EXPECT_FALSE(ControlService(control.value, 200, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
}

TEST(Services, TheManagerGrantsWhatItsRecordSays) {
    services_testing::SetManagerAccess(SC_MANAGER_ALL_ACCESS);
    // The right to create services, which the default grant lacks, is now given because the record
    // holds it.
    Handle all{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE)};
    EXPECT_NE(all.value, nullptr);
    // A stored 0 is a value like any other and grants nothing. Only a missing value brings in the
    // default.
    services_testing::SetManagerAccess(0);
    EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Puts back the same four rights that apply when the value is missing, so the grant of 0 does
    // not stay in the record.
    services_testing::SetManagerAccess(SC_MANAGER_CONNECT | STANDARD_RIGHTS_READ |
                                       SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS);
}

TEST(Services, ClosedAndForeignHandlesAreRefused) {
    // A plain handle and not the closing guard, because the test closes it itself and then uses
    // the closed value on purpose.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(CloseServiceHandle(manager));
    EXPECT_FALSE(CloseServiceHandle(manager));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SERVICE_STATUS status{};
    EXPECT_FALSE(QueryServiceStatus(manager, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
