// The system calls the utility makes beside windows: messages with inserts, dates and times,
// finding files, file times, starting programs, the user's name.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "scoped_handle.h"
#include "win32/errors.h"
#include "win32/file_find.h"
#include "win32/format_message.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/time.h"

namespace {

// Exercises message formatting, time conversion, file search, process start and the user name
// through their Windows signatures, while files, folders and the shell are those of the host. Many
// checks concern the conventions callers depend on: whether a count includes the terminator, which
// error a failure leaves, and who frees or closes a result. The file and process tests share a
// temporary-folder fixture; the time tests change environment variables and remove them
// afterwards.
std::u16string Format(const WCHAR* message, std::initializer_list<DWORD_PTR> values) {
    // The array flag makes FormatMessageW read the va_list pointer as a plain DWORD_PTR array,
    // with %1 as element 0. The copy is needed because an initializer list's elements are const.
    std::vector<DWORD_PTR> array(values);
    WCHAR buffer[256];
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, message, 0, 0,
                       buffer, 256, reinterpret_cast<va_list*>(array.data()));
    return length == 0 ? u"<failed>" : std::u16string(buffer, length);
}

TEST(FormatMessage, InsertsAndEscapes) {
    const WCHAR* signal = u"-42";
    // An insert without a format is a string, so its value must be a pointer. Inserts may repeat
    // and come in any order. I64 keeps the full width: ~0 prints as 18446744073709551615 and is
    // not cut to 32 bits. %n becomes a carriage return and line feed, and %0 ends the text there.
    struct Case {
        std::u16string expected;
        std::u16string actual;
    } cases[] = {
        {u"-42 dB", Format(u"%1 dB", {reinterpret_cast<DWORD_PTR>(signal)})},
        {u"7 of 9", Format(u"%1!d! of %2!u!", {7, 9})},
        {u"b a b", Format(u"%2 %1 %2",
                          {reinterpret_cast<DWORD_PTR>(u"a"), reinterpret_cast<DWORD_PTR>(u"b")})},
        {u"0x1F|18446744073709551615", Format(u"0x%1!X!|%2!I64u!", {0x1F, ~DWORD_PTR{0}})},
        {u"100% sure\r\nnext\tline", Format(u"100%% sure%nnext%tline", {})},
        {u"cut", Format(u"cut%0 never", {})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.actual) << Utf16ToUtf8(c.expected);
    }

    // The text has 7 units, so 4 cannot hold it; the call has to fail and not cut it.
    WCHAR small[4];
    EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 u"%1 long", 0, 0, small, 4, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast.
    // The caller owns the result and frees it with LocalFree.
    WCHAR* allocated = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        u"%1!d! kept", 0, 0, reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
    ASSERT_NE(nullptr, allocated);
    EXPECT_EQ(u"%1!d! kept", std::u16string(allocated, length));
    LocalFree(allocated);
    EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, small, 4, nullptr));
}

TEST(FormatMessage, UnterminatedConversionFails) {
    // The '!' that opens the format is never closed.
    EXPECT_EQ(u"<failed>", Format(u"%1!d of", {1}));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(Times, FileTimesSystemTimesAndUnixTimesAgree) {
    FILETIME file = KrlUnixTimeToFileTime(1766134800);  // 2025-12-19 09:00:00 UTC
    SYSTEMTIME system;
    ASSERT_TRUE(FileTimeToSystemTime(&file, &system));
    EXPECT_EQ(2025, system.wYear);
    EXPECT_EQ(12, system.wMonth);
    EXPECT_EQ(19, system.wDay);
    EXPECT_EQ(9, system.wHour);
    EXPECT_EQ(5, system.wDayOfWeek) << "a Friday";
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&system, &back));
    EXPECT_EQ(1766134800, KrlFileTimeToUnixTime(back));
    // Month and day are each within range, but 30 February does not exist. The call must refuse it
    // and not roll over into March.
    SYSTEMTIME bad = system;
    bad.wMonth = 2;
    bad.wDay = 30;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &back));

    // POSIX gives the offset as what is added to local time to reach UTC, so east of Greenwich is
    // negative. tzset makes the C library read the variable again.
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    tzset();
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&file, &local));
    EXPECT_EQ(1766134800 + 7200, KrlFileTimeToUnixTime(local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(1766134800, KrlFileTimeToUnixTime(back));
    unsetenv("TZ");
    tzset();
}

TEST(Times, DateAndTimeTextsOfTheLocale) {
    // The expected texts depend on the locale, so it is fixed here.
    setenv("LC_ALL", "C", 1);
    // The third field is the day of the week, so this is Thursday, 5 March 2026, at 7:08:09 and
    // not the 4th.
    SYSTEMTIME time{2026, 3, 4, 5, 7, 8, 9, 0};
    WCHAR text[255];
    // The returned count includes the terminator: "3/5/2026" has 8 units and gives 9.
    EXPECT_EQ(9, GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 255));
    EXPECT_EQ(std::u16string(u"3/5/2026"), text);
    EXPECT_EQ(
        8, GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &time, nullptr, text, 255));
    EXPECT_EQ(std::u16string(u"7:08:09"), text);
    EXPECT_EQ(9, GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, nullptr, 0))
        << "size needed";
    // 8 units would hold the text but not its terminator, so the call fails.
    EXPECT_EQ(0, GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 8));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // A custom picture string is refused, not ignored.
    EXPECT_EQ(0, GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, u"yyyy", text, 255));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    unsetenv("LC_ALL");
}

// Gives each test an empty folder of its own. The aliases below let two groups of tests share it
// under separate suite names.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/krl-find-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        folder_ = name;
    }
    void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so size and write time are
        // settled before a test looks at the file.
        std::ofstream(folder_ + "/" + name) << text;
    }
    std::string folder_;
};

using FindFiles = TempFolder;

TEST_F(FindFiles, WildcardInAWindowsFolderPathMatchesCaseInsensitively) {
    Write("a.pac", "1");
    Write("B.PAC", "22");
    Write("c.txt", "3");
    std::u16string pattern = Utf8ToUtf16(folder_);
    // Backslashes make this a Windows-style path to a folder that exists on the host.
    for (char16_t& unit : pattern) {
        if (unit == u'/') {
            unit = u'\\';
        }
    }
    pattern += u"\\*.pac";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // The first call already delivers a match, so its name and size are taken before the loop
    // overwrites data.
    std::vector<std::u16string> names = {data.cFileName};
    DWORD size = data.nFileSizeLow;
    while (FindNextFileW(find, &data)) {
        names.push_back(data.cFileName);
    }
    // Tells the normal end of the list from a search that broke off.
    EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
    EXPECT_TRUE(FindClose(find));
    // Upper case comes first: 'B' is 0x42 and 'a' is 0x61. The size of 2 checked next is therefore
    // that of B.PAC.
    EXPECT_EQ((std::vector<std::u16string>{u"B.PAC", u"a.pac"}), names);
    EXPECT_EQ(2u, size);

    // An existing folder without a match and a missing folder give different errors.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(Utf8ToUtf16(folder_ + "/*.prf").c_str(), &data));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(u"/nonexistent-krl/*.pac", &data));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());

    FILETIME written;
    ASSERT_TRUE(KrlGetFileWriteTime(Utf8ToUtf16(folder_ + "/c.txt").c_str(), &written));
    EXPECT_NEAR(static_cast<double>(time(nullptr)),
                static_cast<double>(KrlFileTimeToUnixTime(written)), 60);
}

using Processes = TempFolder;

TEST_F(Processes, ProgramRunsWithWindowsQuotingAndItsHandleIsWaitable) {
    std::string out = folder_ + "/out";
    // Without the C++ escapes the script is echo "$0" $1 > out; exit 3, followed by two arguments.
    // sh takes the first one after the script as $0 and the next as $1, so the file shows how the
    // line was split.
    std::u16string line =
        u"sh.exe -c \"echo \\\"$0\\\" $1 > " + Utf8ToUtf16(out) + u"; exit 3\" \"two words\" x";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // The command line is passed as a writable buffer, which the Windows signature asks for.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    // Waiting first makes both the exit code and the output file final.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.hProcess, 10000));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
    EXPECT_EQ(3u, code);
    // Thread and process handles are separate, and the caller closes both.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    std::string written;
    std::getline(std::ifstream(out), written);
    EXPECT_EQ("two words x", written) << "\"two words\" stayed one argument ($0)";

    std::u16string missing = u"ruvuvoz-not-installed.exe";
    EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &started));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // Backslashes not followed by a quote stay as they are, while \" inside a quoted part gives a
    // plain quote.
    EXPECT_EQ((std::vector<std::u16string>{u"a\\\\b", u"say \"hi\"", u"c"}),
              KrlSplitCommandLine(u"a\\\\b \"say \\\"hi\\\"\" c"));
    // The argument has a backslash before a quote and another at its end, where the closing quote
    // will follow. Both places need extra escaping to survive the round trip.
    EXPECT_EQ(std::vector<std::u16string>{u"x\\\"y\\"},
              KrlSplitCommandLine(KrlQuoteArgument(u"x\\\"y\\")));
}

TEST(UserName, AnswersTheEffectiveUserWithWindowsSizes) {
    WCHAR name[256];
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameW(name, &size));
    // On return the size includes the terminator.
    EXPECT_EQ(wcslen16(name) + 1, size);
    DWORD small = 1;
    EXPECT_FALSE(GetUserNameW(name, &small));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // After a failure the variable holds the size needed, the same number a successful call
    // reports.
    EXPECT_EQ(size, small);
}

}  // namespace
