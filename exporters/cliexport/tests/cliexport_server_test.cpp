// The server as a client meets it: registration of the class (with its Programmable key) and its
// type library, creation through the registry by ProgID, the interfaces one object answers (also
// IKrlProfileStore2, which its type library leaves out), its version, unloading and removal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "com/co_create.h"
#include "com/inproc_server.h"
#include "profstore/cliexport.h"
#include "registry_testing/registry_reader.h"
#include "registry_testing/temp_registry.h"

namespace {

const std::u16string kClsid = u"{FC51479B-F2DE-4A8A-BE74-B7A3ADAD1619}";
const std::u16string kLibId = u"{12F63C9A-8792-46E9-9FC2-8FC4259E9FB1}";

template <class Function>
Function Entry(const char* name) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this relies on
    // the dlopen in SetUpTestSuite. If the library is absent the result is a null function
    // pointer, which the callers do not check.
    void* library = dlopen(CLIEXPORT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

class CliexportServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The handle is never closed, so the module stays mapped for the whole suite and the
        // pointers from Entry stay valid, even after DllCanUnloadNow has answered S_OK.
        ASSERT_NE(dlopen(CLIEXPORT_LIBRARY, RTLD_NOW), nullptr) << dlerror();
    }
    void SetUp() override {
        // Registering before each test makes the tests independent of their order, since one of
        // them unregisters the class.
        ASSERT_EQ(Entry<DllRegisterServerFunction>("DllRegisterServer")(), S_OK);
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a
    // failure the returned pointer may be null, so a caller that goes on to use it has to check
    // it.
    ComPtr<IKrlProfileStore> CreateByProgId() {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"Cliexport.WcTqzProfileExporter", &clsid), S_OK);
        ComPtr<IKrlProfileStore> store;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<IKrlProfileStore>,
                                   store.PutVoid()),
                  S_OK);
        return store;
    }
};

TEST_F(CliexportServer, RegistersTheClassAndItsTypeLibrary) {
    const std::u16string clsid_key = u"CLSID\\" + kClsid;
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key), u"WcTqzProfileExporter Class");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, clsid_key + u"\\Programmable"));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key + u"\\TypeLib"), kLibId);
    // nullopt means that the value does not exist; an empty AppID would fail here.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, clsid_key, u"AppID"), std::nullopt);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"Cliexport.WcTqzProfileExporter\\CurVer"),
              u"Cliexport.WcTqzProfileExporter.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"TypeLib\\" + kLibId + u"\\1.0"),
              u"cliexport 1.0 Type Library");
}

TEST_F(CliexportServer, OneObjectAnswersBothStoreInterfacesAndItsModulesVersion) {
    ComPtr<IKrlProfileStore> store = CreateByProgId();
    ASSERT_TRUE(store);
    ComPtr<IKrlProfileStore2> second;
    ASSERT_EQ(store.As(&second), S_OK);
    // Both pointers are compared as the base interface: equal addresses show one object behind the
    // two interfaces.
    EXPECT_EQ(static_cast<IKrlProfileStore*>(second.Get()), store.Get());
    LONG version[4] = {};
    ASSERT_EQ(store->GetBuildVersion(&version[0], &version[1], &version[2], &version[3]), S_OK);
    EXPECT_EQ((std::vector<LONG>(version, version + 4)), (std::vector<LONG>{2, 0, 0, 414}));
}

TEST_F(CliexportServer, TheModuleCanUnloadOnlyWithoutLiveObjects) {
    auto can_unload = Entry<DllCanUnloadNowFunction>("DllCanUnloadNow");
    ComPtr<IKrlProfileStore> store = CreateByProgId();
    EXPECT_EQ(can_unload(), S_FALSE);
    // Drops the object's last reference. S_OK afterwards also needs the earlier tests to have
    // released their objects, which their local ComPtrs do.
    store.Reset();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(CliexportServer, UnregisteringRemovesWhatItRegistered) {
    // SetUp has just registered the server, so the missing keys below are the work of this call.
    ASSERT_EQ(Entry<DllUnregisterServerFunction>("DllUnregisterServer")(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + kClsid));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Cliexport.WcTqzProfileExporter"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib\\" + kLibId));
}

}  // namespace
