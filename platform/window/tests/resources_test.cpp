// Module resources, the language library, the shell's version and image lists.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "win32/text.h"
#include "window_testing/headless_fixture.h"

namespace {

using Resources = Headless;

// Checks how strings, icons, dialogs and bitmaps are found in the program and in a language
// library, how modules load by their Windows names, and how image lists cut and mask bitmaps. It
// also covers file dialogs, whose answers the test sets in advance, and ShellExecuteW, which
// starts real processes. The shell test works outside the fixture and judges success by files that
// appear in a temporary folder. Tests that change the resource handle or the environment put them
// back themselves, as both outlast a single test.
TEST_F(Resources, ProgramStringsIconsAndMissingResources) {
    WCHAR buffer[8];
    // Eight places hold seven characters and the terminator, so "Test Dialog" becomes "Test Di"
    // and the result is 7.
    EXPECT_EQ(7, LoadStringW(nullptr, 100, buffer, 8)) << "cut to the buffer";
    EXPECT_EQ(std::u16string(u"Test Di"), buffer);
    const WCHAR* direct = nullptr;
    // With a size of 0 the call stores a pointer to the resource's own text instead of copying it.
    // The returned length marks its end, so the string below is built from exactly 11 characters.
    EXPECT_EQ(11, LoadStringW(nullptr, 100, reinterpret_cast<LPWSTR>(&direct), 0));
    EXPECT_EQ(std::u16string(u"Test Dialog"), std::u16string(direct, 11));
    // A missing string returns 0 and also empties the buffer, which still held "Test Di".
    EXPECT_EQ(0, LoadStringW(nullptr, 999, buffer, 8));
    EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    EXPECT_EQ(u'\0', buffer[0]);

    EXPECT_NE(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(130), RT_DIALOG));
    EXPECT_EQ(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(131), RT_DIALOG));
    // An unknown type is reported differently from an unknown name within a known type, so callers
    // can tell them apart.
    EXPECT_EQ(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(130), MAKEINTRESOURCEW(99)));
    EXPECT_EQ(ERROR_RESOURCE_TYPE_NOT_FOUND, GetLastError());

    HICON icon =
        static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(8050), IMAGE_ICON, 16, 16, 0));
    const KrlImage* image = KrlImageOf(icon);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(16, image->width);
    EXPECT_EQ(KRL_TRANSPARENT_PIXEL, image->pixels[0]) << "the corner is clear";
    // Pixels are stored row by row, 16 to a row, so index 16 * 8 + 8 = 136 is row 8, column 8,
    // near the middle.
    EXPECT_EQ(RGB(0, 0xC0, 0), image->pixels[16 * 8 + 8]);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(nullptr, KrlImageOf(icon));
}

TEST_F(Resources, LanguageLibraryLoadsByItsWindowsNameAndBecomesTheResourceHandle) {
    // Neither the missing folder nor the letter case prevents the match.
    HMODULE langpack = LoadLibraryW(u"C:\\nowhere\\LangPack.DLL");  // folder missing: the program's
    ASSERT_NE(nullptr, langpack);
    EXPECT_EQ(langpack, LoadLibraryW(u"langpack.dll")) << "one module, one handle";
    CString text;
    EXPECT_FALSE(text.LoadString(8102)) << "not in the chain yet";
    // From here the language library is searched first and the program after it, which is why both
    // 8102 and 100 load below.
    AfxSetResourceHandle(langpack);
    ASSERT_TRUE(text.LoadString(8102));
    EXPECT_EQ(u"Test Utility Sheet", text);
    ASSERT_TRUE(text.LoadString(100)) << "the program's own strings come after";
    // The handle is reset before the library is freed, so later lookups do not go to an unloaded
    // module.
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(FreeLibrary(langpack));
    EXPECT_EQ(nullptr, LoadLibraryW(u"nosuchpack.dll"));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryW(u"langpack")) << "only NAME.dll";
}

TEST_F(Resources, ShellAnswersVersionSixAndTheThemeLibraryIsAbsent) {
    HMODULE shell = LoadLibraryW(u"Shell32.dll");
    ASSERT_NE(nullptr, shell);
    auto get_version = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(shell, "DllGetVersion"));
    ASSERT_NE(nullptr, get_version);
    // The structure's size must be filled in before the call, because DllGetVersion uses it to
    // tell which form of the structure it was given.
    DLLVERSIONINFO info{sizeof info, 0, 0, 0, 0};
    EXPECT_EQ(S_OK, get_version(&info));
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(0u, info.dwMinorVersion);
    EXPECT_EQ(nullptr, GetProcAddress(shell, "SHGetFolderPathW"));
    FreeLibrary(shell);
    EXPECT_EQ(nullptr, LoadLibraryW(u"UxTheme.dll"));
    EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
}

TEST_F(Resources, ImageListCutsBitmapsAndClearsTheMaskColour) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(300));
    CImageList masked;
    ASSERT_TRUE(masked.Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 1));
    // Add returns the index of the first new image. The bitmap is cut into cells 2 wide, and two
    // images mean it is 4 pixels wide.
    EXPECT_EQ(0, masked.Add(&bitmap, RGB(255, 0, 255)));
    ASSERT_EQ(2, masked.GetImageCount());
    // The mask colour, RGB(255, 0, 255), turns into the transparent pixel; other colours stay as
    // they are.
    EXPECT_EQ(KRL_TRANSPARENT_PIXEL, masked.Image(0)->pixels[0]);
    EXPECT_EQ(RGB(255, 0, 0), masked.Image(0)->pixels[1]);
    EXPECT_EQ(RGB(0, 0, 255), masked.Image(1)->pixels[0]);
    EXPECT_EQ(KRL_TRANSPARENT_PIXEL, masked.Image(1)->pixels[1]);
    CImageList plain;
    ASSERT_TRUE(plain.Create(2, 2, ILC_COLOR24, 2, 1));
    EXPECT_EQ(0, plain.Add(&bitmap, RGB(255, 0, 255)));
    EXPECT_EQ(RGB(255, 0, 255), plain.Image(0)->pixels[0]) << "no mask without ILC_MASK";
    CImageList tall;
    ASSERT_TRUE(tall.Create(2, 4, ILC_MASK, 1, 1));
    // The bitmap that fitted cells 2 high is refused for cells 4 high.
    EXPECT_EQ(-1, tall.Add(&bitmap, 0)) << "a bitmap of another height";
}

}  // namespace

namespace {

// Waits (bounded) for a file that a started program makes.
bool AppearsWithin(const std::string& path, int milliseconds) {
    // Counts the pauses, not the clock: 10000 allows 1000 looks 10 ms apart, and the real time may
    // be somewhat longer. With 0 it returns false without looking.
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Shell, OpenStartsProgramsAndHandsEverythingElseToTheOpener) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/krl-shell-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    std::string made = std::string(folder) + "/made";
    std::u16string parameters = u"-c \"touch " + Utf8ToUtf16(made) + u"\"";
    HINSTANCE started =
        ShellExecuteW(nullptr, u"open", u"/bin/sh", parameters.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success by a value above 32. It does not wait for the program, so the
    // file has to be awaited.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(started), 32u);
    EXPECT_TRUE(AppearsWithin(made, 10000));

    // A document: the opener gets its path (here the opener makes the file).
    setenv("KRL_SHELL_OPEN", "touch", 1);
    std::string document = std::string(folder) + "/index.htm";
    std::u16string windows_path = Utf8ToUtf16(document);
    // The path is passed with backslashes; the file appears under its Unix name only if they are
    // turned back into slashes.
    std::replace(windows_path.begin(), windows_path.end(), u'/', u'\\');
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, u"open", windows_path.c_str(),
                                                        nullptr, nullptr, SW_SHOWNORMAL)),
              32u);
    EXPECT_TRUE(AppearsWithin(document, 10000));
    // Removed again so that later tests in this process get the normal opener.
    unsetenv("KRL_SHELL_OPEN");
    EXPECT_EQ(SE_ERR_NOASSOC,
              reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, u"print", windows_path.c_str(),
                                                        nullptr, nullptr, SW_SHOWNORMAL)));
    std::system((std::string("rm -rf ") + folder).c_str());
}

TEST_F(Resources, FileDialogAnswerGetsTheDefaultExtension) {
    CFileDialog save(FALSE, u"*.txt", nullptr,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     u"Text files (*.txt)|*.txt||");
    // The answer has no extension, so the default "*.txt" adds ".txt" without its asterisk.
    Ui().AnswerFileDialog(u"/home/user/history");
    ASSERT_EQ(IDOK, save.DoModal());
    EXPECT_EQ(u"/home/user/history.txt", save.GetPathName());
    EXPECT_EQ(u"txt", save.GetFileExt());
    ASSERT_EQ(1u, Ui().file_dialogs.size());
    // Each bar of the filter becomes a zero. The length is given because the text contains zeros:
    // 18 characters, a zero, 5 characters and three zeros make 27, the last being the literal's
    // own terminator.
    EXPECT_EQ(std::u16string(u"Text files (*.txt)\0*.txt\0\0", 27), Ui().file_dialogs[0].filter);
    // An empty answer stands for a cancelled dialog.
    Ui().AnswerFileDialog(u"");
    EXPECT_EQ(IDCANCEL, save.DoModal());
    EXPECT_EQ(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
              Ui().file_dialogs[0].flags);
}

TEST_F(Resources, FileThatMustExistCannotBeANewName) {
    CFileDialog open(TRUE, u"*.prf", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     u"Config files (*.prf)|*.prf||");
    // OFN_FILEMUSTEXIST turns the answer down because no such file exists, and the dialog ends as
    // cancelled.
    Ui().AnswerFileDialog(u"/nonexistent-folder/new.prf");
    EXPECT_EQ(IDCANCEL, open.DoModal());
    // The process id keeps the names of test runs at the same time apart.
    std::string existing = "/tmp/krl-file-dialog-" + std::to_string(getpid()) + ".prf";
    std::fclose(std::fopen(existing.c_str(), "w"));
    Ui().AnswerFileDialog(Utf8ToUtf16(existing));
    EXPECT_EQ(IDOK, open.DoModal());
    EXPECT_EQ(Utf8ToUtf16(existing), open.GetPathName().str());
    std::remove(existing.c_str());
}

}  // namespace
