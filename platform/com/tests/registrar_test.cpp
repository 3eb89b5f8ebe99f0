/*
 * Runs registrar scripts against the registry and reads the keys and values back. One script, with
 * the module path as its replacement, is registered, registered again and unregistered to show
 * what each step writes, replaces, keeps or leaves untouched. Malformed scripts then have to fail
 * without writing a key. The tests work on the same registry paths, so what one leaves behind can
 * be there when another starts.
 */
#include "com/registrar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "registry_testing/registry_reader.h"
#include "registry_testing/temp_registry.h"

namespace {

// Covers the script syntax in one text: default values after '=', named values after 'val', the
// types s, d and b, and key names with and without quotes. ForceRemove marks keys that are
// replaced as a whole, NoRemove marks keys that outlive unregistering, and a key with neither,
// such as RegistrarTest, is merged on registration and removed on unregistration.
const char16_t kScript[] =
    uR"rgs(
HKCR
{
    Test.Thing.1 = s 'Thing Class'
    {
        CLSID = s '{11111111-2222-3333-4444-555555555555}'
    }
    NoRemove CLSID
    {
        ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
        {
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Free'
            }
            'TypeLib' = s '{AAAAAAAA-2222-3333-4444-555555555555}'
        }
    }
}
HKLM
{
    NoRemove SOFTWARE
    {
        RegistrarTest
        {
            val Count = d '0x10'
            val Blob = b '00FF10'
            val 'It''s' = s '100%%'
        }
    }
}
)rgs";

const std::u16string kClassKey = u"CLSID\\{11111111-2222-3333-4444-555555555555}";

TEST(Registrar, RegistersKeysAndValuesWithReplacements) {
    // A path with a quote stays one value: replaced text is never read as script syntax.
    const std::u16string path = u"/opt/it's/libthing.so";
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", path}}), S_OK);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"Test.Thing.1"), u"Thing Class");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"Test.Thing.1\\CLSID"),
              u"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"), path);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u"ThreadingModel"),
              u"Free");
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Programmable"));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, kClassKey + u"\\TypeLib"),
              u"{AAAAAAAA-2222-3333-4444-555555555555}");
    DWORD type = 0;
    // The number 0x10 is stored as four bytes, lowest first: 10 00 00 00.
    EXPECT_EQ(ReadBytes(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegistrarTest", u"Count", &type),
              (std::vector<BYTE>{0x10, 0, 0, 0}));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(ReadBytes(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegistrarTest", u"Blob", &type),
              (std::vector<BYTE>{0x00, 0xFF, 0x10}));
    EXPECT_EQ(type, REG_BINARY);
    // Inside quotes a doubled quote stands for one, so 'It''s' names the value It's; likewise %%
    // gives a single percent sign and does not start a replacement.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegistrarTest", u"It's"), u"100%");

    // ForceRemove replaces the class key: a stale subkey goes on the next registration.
    HKEY stale = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (kClassKey + u"\\Stale").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", path}}), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Stale"));

    // Unregistering removes what the script wrote, keeps NoRemove keys and keys that others
    // still use.
    HKEY foreign = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Test.Thing.1\\Foreign", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &foreign, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(foreign);
    // Foreign was added under Test.Thing.1 by hand, so the script does not know it. Unregistering
    // must take out the script's CLSID subkey there and still leave the parent, because removing
    // the parent would take Foreign with it.
    ASSERT_EQ(RegistrarUnregister(kScript, {{u"MODULE", path}}), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"Test.Thing.1\\Foreign"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Test.Thing.1\\CLSID"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegistrarTest"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
}

// The write-ahead log's size and time of last change: a commit that wrote anything changes them.
std::pair<uintmax_t, std::filesystem::file_time_type> LogStamp() {
    // Both queries below throw when the log file does not exist, so a stamp is taken only after a
    // registration has written something.
    const std::filesystem::path log = TempRegistryEnvironment::DatabasePath() + "-wal";
    return {std::filesystem::file_size(log), std::filesystem::last_write_time(log)};
}

TEST(Registrar, ARegistrationAlreadyInPlaceWritesNothing) {
    const std::u16string path = u"/opt/libthing.so";
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", path}}), S_OK);
    const auto before = LogStamp();
    // Same script and same replacement: the registrar has to find everything in place and skip the
    // write, even for the ForceRemove keys, which would otherwise be deleted and created again.
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", path}}), S_OK);
    EXPECT_EQ(LogStamp(), before);

    // A ForceRemove key holding more than the script writes is replaced; so is another path.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, kClassKey.c_str(), 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The text "x" as UTF-16, lowest byte first, with its two-byte terminator.
    const BYTE stale[] = {'x', 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, u"Stale", 0, REG_SZ, stale, sizeof stale), ERROR_SUCCESS);
    ASSERT_EQ(ReadText(HKEY_CLASSES_ROOT, kClassKey, u"Stale"), u"x");
    RegCloseKey(key);
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", path}}), S_OK);
    EXPECT_FALSE(ReadText(HKEY_CLASSES_ROOT, kClassKey, u"Stale").has_value());
    // The script text is unchanged and just the replacement differs, so the check for a
    // registration in place has to compare the replaced values, not the script.
    ASSERT_EQ(RegistrarRegister(kScript, {{u"MODULE", u"/opt/other.so"}}), S_OK);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"), u"/opt/other.so");
    ASSERT_EQ(RegistrarUnregister(kScript, {{u"MODULE", u"/opt/other.so"}}), S_OK);
}

TEST(Registrar, ScriptsThatDoNotParseWriteNothing) {
    const char16_t* scripts[] = {
        u"HKCR { Broken = s 'no end }",                 // unterminated quote
        u"HKCR { Broken = s 'x' ",                      // missing brace
        u"HKXX { Broken = s 'x' }",                     // unknown root
        u"HKCR { Broken = q 'x' }",                     // unknown type
        u"HKCR { Broken { val Count = d 'ten' } }",     // not a number
        u"HKCR { Broken { val Blob = b '0' } }",        // odd hex digits
        u"HKCR { Broken = s '%UNKNOWN%' }",             // no such replacement
        u"HKCR { Ok = s 'x' } HKCR { Broken = s 'x' ",  // a later root fails
    };
    for (const char16_t* script : scripts) {
        // With no replacements given, %UNKNOWN% cannot be resolved and fails like a syntax error.
        EXPECT_EQ(RegistrarRegister(script, {}), DISP_E_EXCEPTION);
    }
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Broken"));
    // The last script has a complete block for Ok before the broken one. Its absence shows that a
    // fault anywhere in the script keeps earlier blocks from being written too.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Ok"));
}

}  // namespace
