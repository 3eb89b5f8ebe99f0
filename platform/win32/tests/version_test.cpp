// GetVersionExW from KRL_WINVER, GetSystemDirectoryW and the Wow64 look-up.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/version.h"

namespace {

// Drives the version and system directory calls through environment variables. Use changes one
// variable and then reloads the settings, so the calls that follow answer from the new value. The
// destructor removes both variables and reloads again, which keeps one test's settings from
// reaching the next.
class Version : public ::testing::Test {
protected:
    ~Version() override {
        unsetenv("KRL_WINVER");
        unsetenv("KRL_SYSTEM_DIRECTORY");
        KrlReloadVersionSettings();
    }

    // A null value removes the variable, while "" leaves it set but empty; the version tables use
    // both.
    static void Use(const char* variable, const char* value) {
        if (value == nullptr) {
            unsetenv(variable);
        } else {
            setenv(variable, value, 1);
        }
        KrlReloadVersionSettings();
    }
};

struct Expected {
    DWORD major, minor, build, platform;
    BYTE product_type;
};

TEST_F(Version, AnswersTheConfiguredVersion) {
    struct Case {
        const char* setting;
        Expected expected;
    };
    // Unset and empty both give the default 10.0.19045 workstation. A setting without a third
    // number gets build 0, the words after the numbers may come in either order, and without a
    // product word the type is workstation.
    const std::vector<Case> cases = {
        {nullptr, {10, 0, 19045, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION}},
        {"", {10, 0, 19045, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION}},
        {"5.2.3790 nt server", {5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER}},
        {"5.2 workstation nt", {5, 2, 0, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION}},
        {"6.0.6001 nt dc", {6, 0, 6001, VER_PLATFORM_WIN32_NT, VER_NT_DOMAIN_CONTROLLER}},
        {"4.10 9x", {4, 10, 0, VER_PLATFORM_WIN32_WINDOWS, VER_NT_WORKSTATION}},
    };
    for (const Case& c : cases) {
        Use("KRL_WINVER", c.setting);
        OSVERSIONINFOEXW extended{};
        extended.dwOSVersionInfoSize = sizeof(extended);
        // Starts as non-empty text, so the check for a terminator below shows that the call itself
        // cleared the field.
        extended.szCSDVersion[0] = u'x';
        ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended))) << c.setting;
        EXPECT_EQ(c.expected.major, extended.dwMajorVersion);
        EXPECT_EQ(c.expected.minor, extended.dwMinorVersion);
        EXPECT_EQ(c.expected.build, extended.dwBuildNumber);
        EXPECT_EQ(c.expected.platform, extended.dwPlatformId);
        EXPECT_EQ(c.expected.product_type, extended.wProductType);
        EXPECT_EQ(u'\0', extended.szCSDVersion[0]);

        // The size field tells the call which structure it was given, so the shorter one must work
        // too and keep its size unchanged.
        OSVERSIONINFOW plain{};
        plain.dwOSVersionInfoSize = sizeof(plain);
        ASSERT_TRUE(GetVersionExW(&plain));
        EXPECT_EQ(c.expected.major, plain.dwMajorVersion);
        EXPECT_EQ(sizeof(plain), plain.dwOSVersionInfoSize);
    }
}

TEST_F(Version, FailuresAsConfiguredOrForBadSizes) {
    struct Case {
        const char* setting;
        DWORD size;
        DWORD error;  // ERROR_SUCCESS: the call succeeds
    };
    // With "noex" only the extended size is refused; "fail" refuses both sizes. Sizes matching
    // neither structure give ERROR_INVALID_PARAMETER, and a setting that does not parse, such as
    // "6" without a minor number, gives ERROR_BAD_ENVIRONMENT.
    const std::vector<Case> cases = {
        {"5.2 nt noex", sizeof(OSVERSIONINFOEXW), ERROR_INVALID_PARAMETER},
        {"5.2 nt noex", sizeof(OSVERSIONINFOW), ERROR_SUCCESS},
        {"fail", sizeof(OSVERSIONINFOEXW), ERROR_INVALID_PARAMETER},
        {"fail", sizeof(OSVERSIONINFOW), ERROR_INVALID_PARAMETER},
        {nullptr, 0, ERROR_INVALID_PARAMETER},
        {nullptr, sizeof(OSVERSIONINFOW) + 4, ERROR_INVALID_PARAMETER},
        {"seven", sizeof(OSVERSIONINFOW), ERROR_BAD_ENVIRONMENT},
        {"6", sizeof(OSVERSIONINFOW), ERROR_BAD_ENVIRONMENT},
        {"6.x", sizeof(OSVERSIONINFOW), ERROR_BAD_ENVIRONMENT},
        {"6.1 nt vista", sizeof(OSVERSIONINFOW), ERROR_BAD_ENVIRONMENT},
        {"fail 6.1", sizeof(OSVERSIONINFOW), ERROR_BAD_ENVIRONMENT},
    };
    for (const Case& c : cases) {
        Use("KRL_WINVER", c.setting);
        // The larger structure backs each row, so even the plain size plus 4 stays within real
        // storage.
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = c.size;
        // Clears the error left by the row before; the succeeding row expects to read
        // ERROR_SUCCESS afterwards.
        SetLastError(ERROR_SUCCESS);
        const BOOL result = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info));
        EXPECT_EQ(c.error == ERROR_SUCCESS, result != FALSE)
            << (c.setting ? c.setting : "-") << c.size;
        EXPECT_EQ(c.error, GetLastError()) << (c.setting ? c.setting : "-") << c.size;
    }
}

TEST_F(Version, SystemDirectoryWithWindowsLengthRules) {
    const std::u16string expected = u"C:\\Windows\\system32";
    WCHAR buffer[261];
    EXPECT_EQ(expected.size(), GetSystemDirectoryW(buffer, 261));
    EXPECT_EQ(expected, std::u16string(buffer));
    buffer[0] = u'#';
    // The path has 19 units. A buffer of 19 lacks room for the terminator, so the answer is the
    // needed size, 20, and the buffer stays untouched; with 20 the call succeeds and answers 19,
    // the length without terminator.
    EXPECT_EQ(expected.size() + 1, GetSystemDirectoryW(buffer, static_cast<UINT>(expected.size())));
    EXPECT_EQ(u'#', buffer[0]);
    EXPECT_EQ(expected.size(), GetSystemDirectoryW(buffer, static_cast<UINT>(expected.size() + 1)));

    Use("KRL_SYSTEM_DIRECTORY", "D:\\WINNT\\System32");
    EXPECT_EQ(17u, GetSystemDirectoryW(buffer, 261));
    EXPECT_EQ(u"D:\\WINNT\\System32", std::u16string(buffer));
}

TEST_F(Version, Wow64FunctionsAreAbsent) {
    EXPECT_EQ(nullptr, KrlWow64Function("Wow64DisableWow64FsRedirection"));
    EXPECT_EQ(nullptr, KrlWow64Function("Wow64RevertWow64FsRedirection"));
}

}  // namespace
