// The network-connections manager as the setup API uses it: created through the registry after
// DllRegisterServer, its connections found by the adapter's GUID, disconnected and connected again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "com/co_create.h"
#include "com/task_memory.h"
#include "driver/connections.h"
#include "driver/test_hooks.h"
#include "driverif/channel_protocol.h"
#include "netcon/netcon.h"
#include "registry/registry.h"
#include "registry_testing/temp_registry.h"
#include "win32/device_io.h"
#include "win32/device_io_driver.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace {

constexpr GUID kWirelessGuid = MakeGuid("6B29FC40-CA47-1067-B31D-00DD010662DA");
constexpr GUID kWiredGuid = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// The adapter name in kConfig that holds kWirelessGuid; plug-and-play messages carry this name, so
// the texts must stay equal.
const std::u16string kWireless = u"{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Three adapters for three forms of name: a bare GUID, a GUID behind a device prefix, and {B},
// which holds no GUID. Only the wired card has a wireless line; the others count as wireless
// without one.
const char* const kConfig =
    "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    "description Wireless LAN Card\nmac 00:11:22:33:44:55\n"
    "adapter \\DEVICE\\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\n"
    "description Wired Card\nmac 00:11:22:33:44:66\nwireless no\n"
    "adapter {B}\ndescription Second Wireless\nmac 00:11:22:33:44:77\n";

// Frees the properties GetProperties handed out, as its caller must.
struct Properties {
    NETCON_PROPERTIES* record = nullptr;
    ~Properties() {
        // GetProperties leaves record null on failure, and the texts can be reached only through a
        // record.
        if (!record)
            return;
        CoTaskMemFree(record->pszwName);
        CoTaskMemFree(record->pszwDeviceName);
        CoTaskMemFree(record);
    }
};

// Registers the library once for the suite, then gives each test a configuration file, a stopped
// driver and a new manager made through COM. Tests get connections with All or by GUID with Find.
class Netcon : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        void* library = dlopen(NETCON_LIBRARY, RTLD_NOW);
        ASSERT_NE(library, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }

    void SetUp() override {
        // The process id keeps test processes that run at the same time from sharing one file.
        path_ = std::filesystem::temp_directory_path() /
                ("krl-netcon-" + std::to_string(getpid()) + ".conf");
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the driver is used.
        std::ofstream(path_) << kConfig;
        setenv(win32::kDriverConfigVariable, path_.c_str(), 1);
        driver::test::Stop();
        ASSERT_EQ(
            CoCreateInstance(CLSID_ConnectionManager, nullptr, CLSCTX_ALL,
                             IID_INetConnectionManager, reinterpret_cast<void**>(manager_.Put())),
            S_OK);
    }

    void TearDown() override {
        driver::test::Stop();
        std::filesystem::remove(path_);
    }

    std::vector<ComPtr<INetConnection>> All() {
        ComPtr<IEnumNetConnection> enumerator;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
        // loop therefore checks enumerator for null itself.
        EXPECT_EQ(manager_->EnumConnections(NCME_DEFAULT, enumerator.Put()), S_OK);
        std::vector<ComPtr<INetConnection>> connections;
        for (;;) {
            ComPtr<INetConnection> next;
            // S_FALSE for a count of 1 means that nothing was handed out and the list is at its
            // end.
            if (!enumerator || enumerator->Next(1, next.Put(), nullptr) != S_OK)
                return connections;
            connections.push_back(next);
        }
    }

    // The connection whose GUID is `guid`, found as the setup API looks for it.
    ComPtr<INetConnection> Find(REFGUID guid) {
        for (const ComPtr<INetConnection>& connection : All()) {
            // Made anew in each round, so its destructor frees one record before the next
            // connection is asked.
            Properties properties;
            if (connection->GetProperties(&properties.record) == S_OK &&
                properties.record->guidId == guid) {
                return connection;
            }
        }
        return nullptr;
    }

    static NETCON_STATUS StatusOf(const ComPtr<INetConnection>& connection) {
        Properties properties;
        EXPECT_EQ(connection->GetProperties(&properties.record), S_OK);
        // NetConnection does not produce NCS_HARDWARE_NOT_PRESENT, so a failed query also fails
        // the caller's comparison.
        return properties.record ? properties.record->Status : NCS_HARDWARE_NOT_PRESENT;
    }

    ComPtr<INetConnectionManager> manager_;

private:
    std::filesystem::path path_;
};

TEST_F(Netcon, RegistrationNamesTheLibrary) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                            u"CLSID\\{BA126AD1-2166-11D1-B1D0-00805FC1270E}\\InprocServer32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    WCHAR text[1024] = {};
    // One unit is held back, 2048 - 2 = 2046 bytes, so text stays terminated even when the stored
    // data has no terminator.
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    EXPECT_EQ(RegQueryValueExW(key, u"ThreadingModel", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(text), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Both");
    // The size is in and out: after the first query it holds the length of Both and would be too
    // small for the path.
    bytes = sizeof(text) - sizeof(WCHAR);
    EXPECT_EQ(
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text),
              Utf8ToUtf16(std::filesystem::canonical(NETCON_LIBRARY).string()));
    RegCloseKey(key);
}

TEST_F(Netcon, EachAdapterIsAConnection) {
    std::vector<ComPtr<INetConnection>> connections = All();
    ASSERT_EQ(connections.size(), 3u);
    struct Expected {
        GUID guid;
        std::u16string name;
        std::u16string device;
        NETCON_STATUS status;
    };
    // The wired card does not use up a wireless number, so the third adapter is number 2. {B}
    // yields GUID_NULL.
    const Expected expected[] = {
        {kWirelessGuid, u"Wireless Network Connection", u"Wireless LAN Card",
         NCS_MEDIA_DISCONNECTED},
        {kWiredGuid, u"Local Area Connection", u"Wired Card", NCS_CONNECTED},
        {GUID_NULL, u"Wireless Network Connection 2", u"Second Wireless", NCS_MEDIA_DISCONNECTED},
    };
    for (size_t i = 0; i < connections.size(); ++i) {
        Properties properties;
        ASSERT_EQ(connections[i]->GetProperties(&properties.record), S_OK);
        EXPECT_EQ(properties.record->guidId, expected[i].guid) << i;
        EXPECT_EQ(std::u16string(properties.record->pszwName), expected[i].name);
        EXPECT_EQ(std::u16string(properties.record->pszwDeviceName), expected[i].device);
        EXPECT_EQ(properties.record->Status, expected[i].status) << i;
        EXPECT_EQ(properties.record->MediaType, NCM_LAN);
    }
}

TEST_F(Netcon, EnumeratorHandsOutConnectionsInBatches) {
    ComPtr<IEnumNetConnection> enumerator;
    ASSERT_EQ(manager_->EnumConnections(NCME_HIDDEN, enumerator.Put()), S_OK);
    INetConnection* batch[4] = {};
    ULONG fetched = 7;
    // Without fetched a count above 1 is refused before the cursor moves, so the next call still
    // begins at the first connection.
    EXPECT_EQ(enumerator->Next(2, batch, nullptr), E_POINTER);
    EXPECT_EQ(enumerator->Next(2, batch, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(enumerator->Next(4, batch + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(enumerator->Next(1, batch + 3, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // The batch holds raw pointers, so each reference handed out is released here.
    for (INetConnection* connection : {batch[0], batch[1], batch[2]})
        connection->Release();

    EXPECT_EQ(manager_->EnumConnections(static_cast<NETCONMGR_ENUM_FLAGS>(2), enumerator.Put()),
              E_INVALIDARG);
    // EnumConnections clears the result before it looks at the flags.
    EXPECT_EQ(enumerator.Get(), nullptr);
    EXPECT_EQ(manager_->EnumConnections(NCME_DEFAULT, nullptr), E_POINTER);
}

TEST_F(Netcon, DisconnectAndConnectTakeTheAdapterOutAndBringItBack) {
    // The root device is opened before the first change, and each message is read after the call
    // that causes it, so the driver has to keep the message until it is asked for.
    HANDLE root = CreateFileW(u"\\\\.\\GAVEX", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Reads one plug-and-play message. The read may finish at once or stay pending; both ways go
    // through the event. It writes to buffer and overlapped, which are local, so the wait comes
    // before they go out of scope.
    auto nextPnpMessage = [&] {
        driver::Bytes buffer(driver::kPnpReadBufferSize);
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        DWORD bytes = 0;
        if (!DeviceIoControl(root, driver::IOCTL_GAVEX_READ_PNP_EVENT, nullptr, 0, buffer.data(),
                             static_cast<DWORD>(buffer.size()), nullptr, &overlapped)) {
            EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        }
        EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
        EXPECT_TRUE(GetOverlappedResult(root, &overlapped, &bytes, FALSE));
        buffer.resize(bytes);
        return buffer;
    };

    ComPtr<INetConnection> connection = Find(kWirelessGuid);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->Disconnect(), S_OK);
    EXPECT_EQ(nextPnpMessage(),
              driver::EncodePnpMessage(driver::ImdPnpEvt_AdapterRemoved, kWireless));
    EXPECT_EQ(StatusOf(connection), NCS_DISCONNECTED);
    EXPECT_EQ(connection->Disconnect(), S_OK) << "already disconnected";
    EXPECT_TRUE(Find(kWirelessGuid)) << "a disabled connection is still listed";

    EXPECT_EQ(connection->Connect(), S_OK);
    EXPECT_EQ(nextPnpMessage(),
              driver::EncodePnpMessage(driver::ImdPnpEvt_AdapterAdded, kWireless));
    // Enabled again, but the wireless adapter comes back without media, so it is not
    // NCS_CONNECTED.
    EXPECT_EQ(StatusOf(connection), NCS_MEDIA_DISCONNECTED);
    EXPECT_EQ(connection->Connect(), S_OK) << "already connected";
    CloseHandle(event);
    CloseHandle(root);
}

TEST_F(Netcon, AConnectionWhoseAdapterIsGoneFails) {
    ComPtr<INetConnection> connection = Find(kWiredGuid);
    ASSERT_TRUE(connection);
    // The adapter goes away behind the connection object, which holds only its name and finds it
    // missing at the next lookup.
    ASSERT_TRUE(driver::test::RemoveAdapter(u"\\DEVICE\\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    Properties properties;
    EXPECT_EQ(connection->GetProperties(&properties.record), E_FAIL);
    EXPECT_EQ(properties.record, nullptr);
    EXPECT_EQ(connection->GetProperties(nullptr), E_POINTER);
    // The driver refuses and no disabled entry is listed either, so this is not taken for already
    // disconnected.
    EXPECT_EQ(connection->Disconnect(), E_FAIL);
    EXPECT_EQ(connection->Connect(), E_FAIL);
    EXPECT_EQ(All().size(), 2u);
}

}  // namespace
