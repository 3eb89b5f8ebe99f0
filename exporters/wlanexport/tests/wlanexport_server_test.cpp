// The server as a client meets it: registration of the class, its AppID and its type library,
// creation through the registry by ProgID, the interfaces one object answers, its version and
// unloading; and the removal of what it registered.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "com/co_create.h"
#include "com/inproc_server.h"
#include "profstore/wlanexport.h"
#include "registry_testing/registry_reader.h"
#include "registry_testing/temp_registry.h"
#include "win32/errors.h"
#include "wlan/test_hooks.h"
#include "wlan_testing/wlan_environment.h"

namespace {

// Spelled with braces and in upper case because the tests use these texts both as parts of key
// names and as values compared character by character.
const std::u16string kClsid = u"{373BCE68-DAA2-4728-A745-1B30D0FA8C43}";
const std::u16string kAppId = u"{28CFD579-D331-41D7-BDF8-AB39BADEE613}";
const std::u16string kLibId = u"{D3725447-BE11-4BFD-A9EE-F456D0249863}";

// RTLD_NOLOAD gives a handle only if the library is already in the process, so this depends on
// SetUpTestSuite having loaded it. A null result means the library is not loaded or has no such
// symbol; Function must match the real signature, as the cast checks nothing.
template <class Function>
Function Entry(const char* name) {
    void* library = dlopen(WLANEXPORT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

class WlanexportServer : public ::testing::Test {
protected:
    // Runs once before the first test and keeps the library loaded, which Entry relies on.
    static void SetUpTestSuite() {
        ASSERT_NE(dlopen(WLANEXPORT_LIBRARY, RTLD_NOW), nullptr) << dlerror();
    }
    // Registers again before each test, so a test starts with the class in place even after the
    // one that unregisters it.
    void SetUp() override {
        WlanEnvironment::WriteDriverConfig(
            "adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}\nmac 00:11:22:33:44:55\n");
        wlan::test::Reset();
        ASSERT_EQ(Entry<DllRegisterServerFunction>("DllRegisterServer")(), S_OK);
    }

    // Follows a client's road: ProgID to CLSID through the registry, then creation. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value. A failed creation is not
    // reported here; the caller sees it in the returned pointer or in the optional result.
    ComPtr<IKrlProfileStore2> CreateByProgId(HRESULT* result = nullptr) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"wlanexport.KrlNwProfileExporter", &clsid), S_OK);
        ComPtr<IKrlProfileStore2> store;
        const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                                 IidOf<IKrlProfileStore2>, store.PutVoid());
        if (result)
            *result = created;
        return store;
    }
};

TEST_F(WlanexportServer, RegistersTheClassItsAppIdAndItsTypeLibrary) {
    const std::u16string clsid_key = u"CLSID\\" + kClsid;
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key), u"KrlNwProfileExporter Class");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\ProgID"),
              u"wlanexport.KrlNwProfileExporter.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\VersionIndependentProgID"),
              u"wlanexport.KrlNwProfileExporter");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key, u"AppID"), kAppId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\TypeLib"), kLibId);
    // CurVer leads from the version-independent name to the versioned one, whose CLSID key then
    // leads to the class.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"wlanexport.KrlNwProfileExporter\\CurVer"),
              u"wlanexport.KrlNwProfileExporter.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"wlanexport.KrlNwProfileExporter.1\\CLSID"), kClsid);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\" + kAppId), u"wlanexport");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\wlanexport.DLL", u"AppID"), kAppId);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"TypeLib\\" + kLibId + u"\\1.0"),
              u"wlanexport 1.0 Type Library");
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"Interface\\{D9F94088-0DDF-4D7A-A3E8-6DE18BFB42B1}"));
}

TEST_F(WlanexportServer, OneObjectAnswersBothStoreInterfacesAndItsModulesVersion) {
    ComPtr<IKrlProfileStore2> store = CreateByProgId();
    ASSERT_TRUE(store);
    ComPtr<IKrlProfileStore> first;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(store.As(&first), S_OK);
    ASSERT_EQ(store.As(&unknown), S_OK);
    // The newer interface derives from the older one, so asking the object for the older must give
    // the very pointer that the upcast gives.
    EXPECT_EQ(static_cast<IKrlProfileStore*>(store.Get()), first.Get());
    LONG version[4] = {};
    ASSERT_EQ(store->GetBuildVersion(&version[0], &version[1], &version[2], &version[3]), S_OK);
    EXPECT_EQ((std::vector<LONG>(version, version + 4)), (std::vector<LONG>{2, 0, 0, 414}));
}

TEST_F(WlanexportServer, TheModuleCanUnloadOnlyWithoutLiveObjects) {
    auto can_unload = Entry<DllCanUnloadNowFunction>("DllCanUnloadNow");
    ComPtr<IKrlProfileStore2> store = CreateByProgId();
    ASSERT_TRUE(store);
    // S_FALSE is a success code, so SUCCEEDED could not tell the two answers apart; the exact
    // values are compared.
    EXPECT_EQ(can_unload(), S_FALSE);
    // Drops the only reference, which destroys the object and lets the module go.
    store.Reset();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(WlanexportServer, CreationFailsWhenTheServiceHandleCannotBeOpened) {
    // Must be armed before the object is created, because the handle is opened during creation.
    // The caller gets plain E_FAIL, not an HRESULT made from the injected Win32 error.
    wlan::test::FailNext(wlan::test::Function::OpenHandle, ERROR_NOT_ENOUGH_MEMORY);
    // Starts as success, so the check below passes only if the creation really reported the
    // failure.
    HRESULT result = S_OK;
    EXPECT_FALSE(CreateByProgId(&result));
    EXPECT_EQ(result, E_FAIL);
}

TEST_F(WlanexportServer, UnregisteringRemovesWhatItRegistered) {
    // SetUp has just registered the class, so a key missing below was removed by this call.
    ASSERT_EQ(Entry<DllUnregisterServerFunction>("DllUnregisterServer")(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"wlanexport.KrlNwProfileExporter"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\" + kAppId));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\wlanexport.DLL"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\" + kLibId));
}

}  // namespace
