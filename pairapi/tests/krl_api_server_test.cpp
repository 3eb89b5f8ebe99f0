// The server module: loading it registers the class and the type library; a separate client
// process creates KrlApi by its ProgID through the registry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "com/inproc_server.h"
#include "pairapi/pairapi.h"
#include "registry/registry.h"
#include "registry_testing/child_process.h"
#include "registry_testing/temp_registry.h"
#include "win32/text.h"

namespace {

// Reads a string below HKEY_CLASSES_ROOT; a null `name` reads the key's default value. A missing
// key and a missing value both give nullopt, which keeps them apart from a value that is present
// but empty.
std::optional<std::u16string> ReadText(const std::u16string& path, const char16_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    WCHAR text[4096] = {};
    // One WCHAR of the zeroed buffer is held back, so the text stays terminated even if the stored
    // data has no null of its own.
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return std::u16string(text);
}

// Holds one handle to the server library for its lifetime, so a test controls by scope when the
// library is loaded and let go.
class Server {
public:
    Server() : library_(dlopen(PAIRAPI_LIBRARY, RTLD_NOW)) {}
    ~Server() {
        if (library_)
            dlclose(library_);
    }
    bool Loaded() const { return library_ != nullptr; }
    // Only for entry points that take no arguments and return HRESULT, since the cast is
    // unchecked. A missing export gives E_NOTIMPL, which fails an S_OK expectation instead of
    // calling a null pointer. Check Loaded() first.
    HRESULT Call(const char* entry) {
        auto function = reinterpret_cast<HRESULT (*)()>(dlsym(library_, entry));
        return function ? function() : E_NOTIMPL;
    }

private:
    void* library_;
};

const std::u16string kClassKey = u"CLSID\\{5DBA7557-EEFD-40CD-9354-6FD416D08496}";
const std::u16string kLibraryKey = u"TypeLib\\{7837DCE6-B72A-4C11-9743-11108C30C26C}\\1.0";

// Used after loading and again after DllRegisterServer, so both ways must leave the same entries.
// The same `path` is expected as the class's server and as the type library's win64 file.
void ExpectRegistered(const std::u16string& path) {
    EXPECT_EQ(ReadText(u"Pairapi.KrlApi.1"), u"KrlApi Class");
    EXPECT_EQ(ReadText(u"Pairapi.KrlApi.1\\CLSID"), GuidToString(CLSID_KrlApi));
    EXPECT_EQ(ReadText(u"Pairapi.KrlApi"), u"KrlApi Class");
    EXPECT_EQ(ReadText(u"Pairapi.KrlApi\\CLSID"), GuidToString(CLSID_KrlApi));
    EXPECT_EQ(ReadText(u"Pairapi.KrlApi\\CurVer"), u"Pairapi.Api.1");
    EXPECT_EQ(ReadText(kClassKey), u"KRLApi Class");
    EXPECT_EQ(ReadText(kClassKey + u"\\ProgID"), u"Pairapi.KrlApi.1");
    EXPECT_EQ(ReadText(kClassKey + u"\\VersionIndependentProgID"), u"Pairapi.KrlApi");
    EXPECT_EQ(ReadText(kClassKey + u"\\InprocServer32"), path);
    EXPECT_EQ(ReadText(kClassKey + u"\\InprocServer32", u"ThreadingModel"), u"Free");
    EXPECT_EQ(ReadText(kClassKey + u"\\TypeLib"), GuidToString(LIBID_PAIRAPILib));
    EXPECT_EQ(ReadText(kLibraryKey), u"pairapi 1.0 Type Library");
    EXPECT_EQ(ReadText(kLibraryKey + u"\\409\\win64"), path);
    EXPECT_EQ(ReadText(u"Interface\\" + GuidToString(IID_IKrlAttrList)), u"IKrlAttrList");
    EXPECT_EQ(ReadText(u"Interface\\" + GuidToString(IID_IKrlAdapterInfoEnum2) + u"\\TypeLib"),
              GuidToString(LIBID_PAIRAPILib));
}

TEST(PairapiServer, LoadingRegistersAndAClientProcessCreatesKrlApiByProgId) {
    // Paths are compared as exact strings, so links and relative parts are resolved first.
    const std::u16string path = Utf8ToUtf16(std::filesystem::canonical(PAIRAPI_LIBRARY).string());
    {
        // The inner block drops this handle before the client starts, so the client has to find
        // the server through the registry entries.
        Server server;
        ASSERT_TRUE(server.Loaded()) << dlerror();
        ExpectRegistered(path);  // DllRegisterServer was never called

        EXPECT_EQ(server.Call("DllUnregisterServer"), S_OK);
        EXPECT_FALSE(ReadText(u"Pairapi.KrlApi.1\\CLSID"));
        EXPECT_FALSE(ReadText(kClassKey));
        EXPECT_FALSE(ReadText(kLibraryKey));
        EXPECT_FALSE(ReadText(u"Interface\\" + GuidToString(IID_IKrlAttrList)));
        // Unregistering must remove the server's own keys but leave the shared CLSID parent, which
        // other classes would use too.
        HKEY classes = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &classes), ERROR_SUCCESS);
        RegCloseKey(classes);

        // Besides being tested itself, this restores the entries that the client below needs.
        EXPECT_EQ(server.Call("DllRegisterServer"), S_OK);
        ExpectRegistered(path);
    }
    ChildProcess client(KRL_API_CLIENT, {});
    ASSERT_TRUE(client.Started());
    // The client exits 0 only when all its own checks held.
    EXPECT_EQ(client.Wait(), 0);
}

}  // namespace
