// Wired-LAN monitoring as the utility uses it, in a network namespace of the test's own: a veth
// end is found as a wired network device through the device enumeration and the NDIS statistics,
// and pulling its carrier reaches the WMI notification sink and the wired check.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "com/co_create.h"
#include "com/com_ptr.h"
#include "com/object_base.h"
#include "lanwatch/setupapi.h"
#include "lanwatch/wbem.h"
#include "registry_testing/temp_registry.h"
#include "win32/com_apartment.h"
#include "win32/device_io.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

// The test process moves into a network namespace of its own before any thread starts.
class OwnNamespace : public ::testing::Environment {
public:
    // unshare moves only the calling thread, and threads started later inherit its namespace; one
    // already running would stay behind. A failure is recorded for the fixture, which then skips
    // its tests.
    void SetUp() override { entered = unshare(CLONE_NEWNET) == 0; }
    static inline bool entered = false;
};
::testing::Environment* const kNamespace = ::testing::AddGlobalTestEnvironment(new OwnNamespace);

// The process id keeps the names apart between runs. With seven digits the longest name used here
// has 11 characters, within the 15 that Linux allows.
const std::string kEnd = "lw" + std::to_string(getpid()) + "a";
const std::string kPeer = "lw" + std::to_string(getpid()) + "b";

// True only when the command exits with status zero; its output is discarded.
bool Ip(const std::string& arguments) {
    return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// An empty result equals no value, so a failed query cannot pass a comparison with an expected
// one.
std::optional<DWORD> QueryStat(HANDLE device, DWORD oid) {
    DWORD value = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, &value,
                         sizeof value, &returned, nullptr) ||
        returned != 4) {
        return std::nullopt;
    }
    return value;
}

// The utility's wired check: a present, non-software, non-wireless 802.3 device with its media
// connected.
bool IsWiredLanConnected() {
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Receives all device names one after another, each with its terminating zero, and an empty
    // name at the end.
    std::vector<char16_t> dosNames(32768);
    const DWORD units = QueryDosDeviceW(nullptr, dosNames.data(), 32768);
    bool connected = false;
    // The first member is the structure's size, which the enumeration requires to be set before
    // the call.
    SP_DEVINFO_DATA data{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &data); ++index) {
        char16_t id[MAX_DEVICE_ID_LEN] = {};
        ULONG status = 0;
        ULONG problem = 0;
        // Identifiers under ROOT belong to devices made by software, the loopback among them, and
        // are passed over like devices that cannot be queried.
        if (CM_Get_Device_IDW(data.DevInst, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS ||
            std::u16string(id).starts_with(u"ROOT") ||
            CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0) != CR_SUCCESS) {
            continue;
        }
        std::u16string name(id);
        // VETH\LW12A becomes VETH#LW12A, which is how the device name of the same interface
        // begins; the class suffix is taken from the list below.
        std::replace(name.begin(), name.end(), u'\\', u'#');
        for (size_t at = 0; at < units && dosNames[at] != u'\0';) {
            const std::u16string dos(&dosNames[at]);
            // After a match the name is the full device name, so a later entry would have to begin
            // with all of it to replace it.
            if (dos.starts_with(name)) {
                name = dos;
            }
            // Steps over the name and its zero: a name of 10 units moves the position by 11.
            at += dos.size() + 1;
        }
        const std::u16string path = u"\\\\.\\" + name;
        HANDLE device = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            continue;
        }
        const std::optional<DWORD> physical = QueryStat(device, OID_GEN_PHYSICAL_MEDIUM);
        // Once a device has passed, the others are no longer asked for medium and status, but the
        // loop goes on so that each opened handle is closed. Zero is the connected state.
        connected = connected || (QueryStat(device, OID_GEN_MEDIA_IN_USE) == NdisMedium802_3 &&
                                  physical != NdisPhysicalMediumWirelessLan &&
                                  physical != NdisPhysicalMediumNative802_11 &&
                                  QueryStat(device, OID_GEN_MEDIA_CONNECT_STATUS) == 0u);
        CloseHandle(device);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return connected;
}

// Records the texts of the objects it is given.
class RecordingSink : public ComObject<RecordingSink, IWbemObjectSink> {
public:
    // Called on the watcher's thread while the test thread waits, hence the lock around the texts.
    // Each text is copied before its string is freed.
    HRESULT Indicate(LONG count, IWbemClassObject** objects) override {
        for (LONG i = 0; i < count; ++i) {
            BSTR text = nullptr;
            if (objects[i]->GetObjectText(0, &text) == WBEM_S_NO_ERROR) {
                const std::lock_guard lock(mutex_);
                texts_.emplace_back(text);
                SysFreeString(text);
            }
        }
        changed_.notify_all();
        return WBEM_S_NO_ERROR;
    }
    HRESULT SetStatus(LONG, HRESULT, BSTR, IWbemClassObject*) override { return WBEM_S_NO_ERROR; }

    // Waits for a text naming both the class and the interface.
    bool WaitFor(const std::u16string& ndisClass, const std::string& interface) {
        // The closing quote belongs to the pattern: without it, lw12c would also be found in a
        // text about its peer lw12cd.
        const std::u16string instance = u"InstanceName = \"" + Utf8ToUtf16(interface) + u"\"";
        std::unique_lock lock(mutex_);
        // Texts are never removed, so a notification that came before the wait counts as well.
        // Returns false when none matches within ten seconds.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::any_of(texts_.begin(), texts_.end(), [&](const std::u16string& text) {
                // The line break after the class keeps a longer class name with the same beginning
                // from matching.
                return text.find(u"instance of " + ndisClass + u"\n") != std::u16string::npos &&
                       text.find(instance) != std::u16string::npos;
            });
        });
    }

private:
    friend class ComObject<RecordingSink, IWbemObjectSink>;
    RecordingSink() = default;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> texts_;
};

class Lanwatch : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the pair is created only once the process has left the host's
        // namespace. Later assertions rely on both ends starting out down.
        if (!OwnNamespace::entered || !Ip("link add " + kEnd + " type veth peer name " + kPeer)) {
            GTEST_SKIP() << "needs root for a network namespace and a veth pair";
        }
        void* library = dlopen(LANWATCH_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        // Registration comes before the tests' CoCreateInstance calls, which find the classes by
        // their identifiers.
        auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override {
        // Deleting one end of a veth pair removes the other too, so the next test can create the
        // same names again.
        Ip("link del " + kEnd);
        CoUninitialize();
    }
};

TEST_F(Lanwatch, AVethEndIsAWiredDeviceWhoseCarrierTheCheckFollows) {
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_NE(devices, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> ids;
    SP_DEVINFO_DATA data{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &data); ++index) {
        char16_t id[MAX_DEVICE_ID_LEN] = {};
        ASSERT_EQ(CM_Get_Device_IDW(data.DevInst, id, MAX_DEVICE_ID_LEN, 0), CR_SUCCESS);
        ids.emplace_back(id);
    }
    // The enumeration signals both its end and a failure by returning false; the last error tells
    // them apart and is read before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(devices));
    // A destroyed list's handle is no longer valid, so destroying it twice has to fail.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(devices));
    const auto upper = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), ::toupper);
        return Utf8ToUtf16(text);
    };
    // A new network namespace always has a loopback interface. It has no bus, so it is listed
    // under ROOT, which the wired check passes over.
    EXPECT_NE(std::find(ids.begin(), ids.end(), u"ROOT\\NET\\LO"), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), u"VETH\\" + upper(kEnd)), ids.end());

    EXPECT_FALSE(IsWiredLanConnected()) << "both ends down";
    ASSERT_TRUE(Ip("link set " + kEnd + " up") && Ip("link set " + kPeer + " up"));
    // The carrier comes once both ends are up; the check reads it when asked.
    for (int i = 0; i < 100 && !IsWiredLanConnected(); ++i) {
        // At most 100 pauses of 20 ms, about two seconds besides the checks themselves. The loop
        // also ends when the time is up, so the result is asserted once more after it.
        usleep(20000);
    }
    EXPECT_TRUE(IsWiredLanConnected());
    // The tested end stays up and loses only its carrier, which shows that the check follows the
    // link and not just the up flag.
    ASSERT_TRUE(Ip("link set " + kPeer + " down"));
    EXPECT_FALSE(IsWiredLanConnected());
}

TEST_F(Lanwatch, NotificationsReachTheSinkThroughTheApartmentsStub) {
    ASSERT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              S_OK);
    // Process-wide security can be set only once, so the same call must now be refused.
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              RPC_E_TOO_LATE);
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               locator.PutVoid()),
              S_OK);
    ComPtr<IWbemServices> services;
    ComBstr other(u"ROOT\\CIMV2");
    // A refused connection leaves the pointer null, so it can be filled by the next attempt.
    EXPECT_EQ(locator->ConnectServer(other.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     services.Put()),
              WBEM_E_INVALID_NAMESPACE);
    ComBstr wmi(u"ROOT\\WMI");
    ASSERT_EQ(locator->ConnectServer(wmi.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     services.Put()),
              WBEM_S_NO_ERROR);
    EXPECT_EQ(
        CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        S_OK);
    // The same arguments succeed for the services and fail for the locator, so the difference lies
    // in the object alone.
    EXPECT_EQ(
        CoSetProxyBlanket(locator.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        E_INVALIDARG);

    ComPtr<IUnsecuredApartment> apartment;
    ASSERT_EQ(CoCreateInstance(CLSID_UnsecuredApartment, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnsecuredApartment, apartment.PutVoid()),
              S_OK);
    ComPtr<RecordingSink> sink = RecordingSink::Create();
    ComPtr<IUnknown> stub;
    ASSERT_EQ(apartment->CreateObjectStub(static_cast<IWbemObjectSink*>(sink.Get()), stub.Put()),
              S_OK);
    ComPtr<IWbemObjectSink> stubSink;
    // The stub arrives as a plain IUnknown. The pointer obtained here is used for all queries and
    // for the cancel, because subscriptions are found by comparing sink pointers.
    ASSERT_EQ(stub->QueryInterface(IID_IWbemObjectSink, stubSink.PutVoid()), S_OK);

    ComBstr wql(u"WQL");
    // The space at the end of each query is part of the test: it has to be trimmed before the
    // class is compared. All four subscriptions share one sink.
    for (const char16_t* query : {u"SELECT * FROM MSNdis_StatusMediaConnect ",
                                  u"SELECT * FROM MSNdis_NotifyAdapterArrival ",
                                  u"SELECT * FROM MSNdis_StatusMediaDisconnect ",
                                  u"SELECT * FROM MSNdis_NotifyAdapterRemoval "}) {
        ComBstr text(query);
        ASSERT_EQ(services->ExecNotificationQueryAsync(wql.Get(), text.Get(), WBEM_FLAG_SEND_STATUS,
                                                       nullptr, stubSink.Get()),
                  WBEM_S_NO_ERROR);
    }
    // Well formed, but its class is not one of the four, so it is refused without adding a
    // subscription.
    ComBstr unknown(u"SELECT * FROM Win32_Process");
    EXPECT_EQ(
        services->ExecNotificationQueryAsync(wql.Get(), unknown.Get(), 0, nullptr, stubSink.Get()),
        WBEM_E_INVALID_QUERY);

    // The carrier appears only when both ends are up. All queries are in place before the first
    // change, since changes are not replayed to later subscribers.
    ASSERT_TRUE(Ip("link set " + kEnd + " up") && Ip("link set " + kPeer + " up"));
    ASSERT_TRUE(sink->WaitFor(u"MSNdis_StatusMediaConnect", kEnd));
    ASSERT_TRUE(Ip("link set " + kPeer + " down"));
    ASSERT_TRUE(sink->WaitFor(u"MSNdis_StatusMediaDisconnect", kEnd));
    const std::string added = "lw" + std::to_string(getpid()) + "c";
    // Creates lw…c and its peer lw…cd, so two arrivals are reported and the wait has to pick the
    // right one.
    ASSERT_TRUE(Ip("link add " + added + " type veth peer name " + added + "d"));
    ASSERT_TRUE(sink->WaitFor(u"MSNdis_NotifyAdapterArrival", added));
    ASSERT_TRUE(Ip("link del " + added));
    ASSERT_TRUE(sink->WaitFor(u"MSNdis_NotifyAdapterRemoval", added));

    // One cancel removes all four subscriptions, which is why the second finds nothing. Once it
    // returns, no call to the stub is running, and the sink can go at the end of the test.
    EXPECT_EQ(services->CancelAsyncCall(stubSink.Get()), WBEM_S_NO_ERROR);
    EXPECT_EQ(services->CancelAsyncCall(stubSink.Get()), WBEM_E_NOT_FOUND);
}

}  // namespace
