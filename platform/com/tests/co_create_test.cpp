/*
 * Tests class lookup and creation against registry entries written by a registration script, then
 * the registration of a type library. The first test walks through the ways a lookup or creation
 * fails, each with its own error code. The second registers a library description, reads back its
 * keys and checks that unregistering removes them.
 */
#include "com/co_create.h"

#include <gtest/gtest.h>

#include "com/registrar.h"
#include "com/type_library.h"
#include "registry_testing/registry_reader.h"
#include "registry_testing/temp_registry.h"

namespace {

// The first two GUIDs must match the CLSID keys spelled out in the script below; the third must
// stay absent from it.
constexpr CLSID kMissingLibraryClass = MakeGuid("22222222-2222-3333-4444-555555555555");
constexpr CLSID kNotAServerClass = MakeGuid("33333333-2222-3333-4444-555555555555");
constexpr CLSID kUnregisteredClass = MakeGuid("44444444-2222-3333-4444-555555555555");

// The script sets up a ProgID with a valid CLSID, one whose CLSID text does not parse, and two
// classes whose server paths lead to different load failures.
TEST(CoCreate, ResolvesThroughTheRegistry) {
    ASSERT_EQ(RegistrarRegister(uR"(
HKCR
{
    Test.Missing = s 'x' { CLSID = s '{22222222-2222-3333-4444-555555555555}' }
    Test.Garbled = s 'x' { CLSID = s 'not a clsid' }
    NoRemove CLSID
    {
        {22222222-2222-3333-4444-555555555555} { InprocServer32 = s '/nonexistent/lib.so' }
        {33333333-2222-3333-4444-555555555555} { InprocServer32 = s '%LIBC%' }
    }
}
)",
                                {{u"LIBC", u"libc.so.6"}}),
              S_OK);

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Test.Missing", &clsid), S_OK);
    EXPECT_EQ(clsid, kMissingLibraryClass);
    // The script spells it Test.Missing: ProgIDs are found regardless of case.
    EXPECT_EQ(CLSIDFromProgID(u"test.missing", &clsid), S_OK);
    EXPECT_EQ(CLSIDFromProgID(u"Test.Garbled", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Test.Absent", &clsid), CO_E_CLASSSTRING);
    // The successful lookups left a real CLSID in the variable, so GUID_NULL shows that a failed
    // one resets the output.
    EXPECT_EQ(clsid, GUID_NULL);

    // A non-null start value makes the null check below meaningful: it proves that the failed call
    // wrote the output.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(kUnregisteredClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // The class is registered, but its path names a library that does not exist, which is reported
    // differently from an unknown class.
    EXPECT_EQ(CoCreateInstance(kMissingLibraryClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    // libc.so.6 is a real library but no COM server, so the error differs from that of a missing
    // file.
    EXPECT_EQ(CoCreateInstance(kNotAServerClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_ERRORINDLL);
    // The class has only an InprocServer32 entry, so asking for a local server alone finds no
    // registration.
    EXPECT_EQ(CoCreateInstance(kNotAServerClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
}

}  // namespace

// Gives the type library test an interface with an IID of its own; no object implements it.
struct ITestLibraryThing : IUnknown {};
KRL_DECLARE_INTERFACE(ITestLibraryThing, IUnknown, "55555555-2222-3333-4444-555555555555");

namespace {

// The expected keys show the derived parts: version 1 and 0 become "1.0", locale 1033 becomes
// hexadecimal 409, and HELPDIR is the folder of the library path. The interface's TypeLib key
// points back to the library by GUID and version.
TEST(TypeLibrary, RegistrationRecordsLibraryAndInterfaces) {
    const TypeLibInterface interfaces[] = {{&IID_ITestLibraryThing, u"ITestLibraryThing"}};
    const TypeLibDescription library = {MakeGuid("66666666-2222-3333-4444-555555555555"),
                                        1,
                                        0,
                                        1033,
                                        u"test 1.0 Type Library",
                                        interfaces,
                                        1};
    const std::u16string base = u"TypeLib\\{66666666-2222-3333-4444-555555555555}";
    ASSERT_EQ(RegisterTypeLibDescription(library, u"/opt/krl/libtest.so"), S_OK);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\1.0"), u"test 1.0 Type Library");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\1.0\\409\\win64"), u"/opt/krl/libtest.so");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\1.0\\FLAGS"), u"0");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, base + u"\\1.0\\HELPDIR"), u"/opt/krl");
    const std::u16string iface = u"Interface\\{55555555-2222-3333-4444-555555555555}";
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, iface), u"ITestLibraryThing");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, iface + u"\\TypeLib"),
              u"{66666666-2222-3333-4444-555555555555}");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, iface + u"\\TypeLib", u"Version"), u"1.0");

    ASSERT_EQ(UnRegisterTypeLibDescription(library), S_OK);
    // Version 1.0 is the only one registered, so the whole GUID key goes with it, not just the
    // version below it.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, base));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, iface));
}

}  // namespace
