// The service's interfaces: the driver's present wireless adapters by GUID, their automatic
// configuration, the test clock that keeps one hidden, planted failures, and scans reaching the
// radio.
#include <gtest/gtest.h>

#include <vector>

#include "driver/connections.h"
#include "driver/test_hooks.h"
#include "wlan_fixture.h"

namespace {

std::vector<GUID> Listed(HANDLE handle) {
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    EXPECT_EQ(WlanEnumInterfaces(handle, nullptr, &list), ERROR_SUCCESS);
    std::vector<GUID> guids;
    // A failed call leaves the list null, which gives an empty vector after the failed
    // expectation.
    for (DWORD i = 0; list && i < list->dwNumberOfItems; ++i)
        guids.push_back(list->InterfaceInfo[i].InterfaceGuid);
    WlanFreeMemory(list);
    return guids;
}

// The autoconf answer, or the error.
DWORD AutoConfig(HANDLE handle, const GUID& guid, BOOL* enabled) {
    DWORD size = 0;
    PVOID data = nullptr;
    const DWORD error = WlanQueryInterface(handle, &guid, wlan_intf_opcode_autoconf_enabled,
                                           nullptr, &size, &data, nullptr);
    // On an error the caller's flag keeps its value, and data is still null when it is freed
    // below.
    if (error == ERROR_SUCCESS) {
        EXPECT_EQ(size, sizeof(BOOL));
        *enabled = *static_cast<BOOL*>(data);
    }
    WlanFreeMemory(data);
    return error;
}

// Three adapters are configured and two are expected, with the second wireless one directly after
// the first although the wired one lies between them in the driver.
TEST_F(WlanTest, ListsTheWirelessAdaptersInDriverOrderWithTheirDescriptions) {
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    ASSERT_EQ(WlanEnumInterfaces(handle_, nullptr, &list), ERROR_SUCCESS);
    ASSERT_EQ(list->dwNumberOfItems, 2u);
    EXPECT_TRUE(IsEqualGUID(list->InterfaceInfo[0].InterfaceGuid, kFirst));
    EXPECT_EQ(std::u16string(list->InterfaceInfo[0].strInterfaceDescription), u"Wireless LAN Card");
    EXPECT_TRUE(IsEqualGUID(list->InterfaceInfo[1].InterfaceGuid, kSecond));
    WlanFreeMemory(list);
}

TEST_F(WlanTest, AnswersAutomaticConfigurationFromTheDriverConfigurationOrTheTest) {
    // Neither TRUE nor FALSE, so the first comparison passes only if the query wrote the flag.
    BOOL enabled = -5;
    ASSERT_EQ(AutoConfig(handle_, kFirst, &enabled), ERROR_SUCCESS);
    EXPECT_EQ(enabled, TRUE);
    ASSERT_EQ(AutoConfig(handle_, kSecond, &enabled), ERROR_SUCCESS);
    EXPECT_EQ(enabled, FALSE);
    // The driver has this adapter's flag on, so FALSE afterwards can come only from the override.
    wlan::test::SetAutoConfig(kFirst, false);
    ASSERT_EQ(AutoConfig(handle_, kFirst, &enabled), ERROR_SUCCESS);
    EXPECT_EQ(enabled, FALSE);
    // The driver has the wired adapter, but the service does not count it as an interface.
    EXPECT_EQ(AutoConfig(handle_, kWired, &enabled), ERROR_NOT_FOUND);
}

TEST_F(WlanTest, AHiddenInterfaceAppearsWhenTheTestClockReachesItsDelay) {
    // The delay runs from the clock's present reading, so it does not matter how far earlier tests
    // moved the clock.
    wlan::test::HideInterface(kFirst, std::chrono::milliseconds(2000));
    EXPECT_EQ(Listed(handle_).size(), 1u);
    // One millisecond short of the delay the interface is still hidden; the next step makes 1999 +
    // 1 = 2000 and it appears.
    wlan::test::AdvanceClock(std::chrono::milliseconds(1999));
    EXPECT_EQ(Listed(handle_).size(), 1u);
    wlan::test::AdvanceClock(std::chrono::milliseconds(1));
    EXPECT_EQ(Listed(handle_).size(), 2u);
    // SetUp cleared the counts, so these are the three listings above.
    EXPECT_EQ(wlan::test::CallCount(wlan::test::Function::EnumInterfaces), 3u);
}

TEST_F(WlanTest, AnAdapterTheDriverDisablesLeavesTheList) {
    // Disabled behind the service's back: the next listing must notice it without being told.
    ASSERT_TRUE(driver::DisableConnection(kFirstName));
    const std::vector<GUID> listed = Listed(handle_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(listed[0], kSecond));
}

TEST_F(WlanTest, PlantedFailuresFailTheNextCallOnly) {
    using wlan::test::Function;
    wlan::test::FailNext(Function::EnumInterfaces, ERROR_NOT_READY);
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    EXPECT_EQ(WlanEnumInterfaces(handle_, nullptr, &list), ERROR_NOT_READY);
    // A failing call must leave the client's pointer alone.
    EXPECT_EQ(list, nullptr);
    // The failure was used up by the call before, so this one sees both interfaces.
    EXPECT_EQ(Listed(handle_).size(), 2u);

    wlan::test::FailNext(Function::QueryInterface, ERROR_ACCESS_DENIED);
    BOOL enabled = 0;
    // Passed through the helper, which hands back the planted error instead of expecting success.
    EXPECT_EQ(AutoConfig(handle_, kFirst, &enabled), ERROR_ACCESS_DENIED);

    wlan::test::FailNext(Function::Scan, ERROR_GEN_FAILURE);
    EXPECT_EQ(WlanScan(handle_, &kFirst, nullptr, nullptr, nullptr), ERROR_GEN_FAILURE);

    wlan::test::FailNext(Function::OpenHandle, ERROR_NOT_ENOUGH_MEMORY);
    HANDLE second = nullptr;
    DWORD negotiated = 0;
    EXPECT_EQ(WlanOpenHandle(2, nullptr, &negotiated, &second), ERROR_NOT_ENOUGH_MEMORY);
    // The failure strikes before a handle is made, so there is nothing to close here.
    EXPECT_EQ(second, nullptr);
}

TEST_F(WlanTest, AScanAsksTheAdaptersRadio) {
    // Only the difference is compared, so the test does not depend on the radio's count starting
    // at zero.
    const uint32_t before = driver::test::GetRadioStatus(kFirstName)->scans;
    ASSERT_EQ(WlanScan(handle_, &kFirst, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(driver::test::GetRadioStatus(kFirstName)->scans, before + 1);
    // Refused when the interface is looked up, before the driver is asked to scan.
    EXPECT_EQ(WlanScan(handle_, &kWired, nullptr, nullptr, nullptr), ERROR_NOT_FOUND);
}

TEST_F(WlanTest, HandlesAreCheckedAndOnlyClientVersionsOneAndTwoOpen) {
    HANDLE other = nullptr;
    DWORD negotiated = 0;
    EXPECT_EQ(WlanOpenHandle(3, nullptr, &negotiated, &other), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(WlanOpenHandle(1, nullptr, &negotiated, &other), ERROR_SUCCESS);
    // A version 1 client is told version 2 all the same.
    EXPECT_EQ(negotiated, 2u);
    EXPECT_EQ(WlanCloseHandle(other, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WlanCloseHandle(other, nullptr), ERROR_INVALID_HANDLE);
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    // The closed handle still has its old nonzero value, so it is refused because it is no longer
    // among the open ones, not because it is null.
    EXPECT_EQ(WlanEnumInterfaces(other, nullptr, &list), ERROR_INVALID_HANDLE);
}

}  // namespace
