// ShellExecuteW "open": programs are started, everything else goes to the desktop's opener.
#include <cstdlib>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/text.h"
#include "window/shell.h"

namespace {

// A handle value above 32 is success, as the shell answers.
HINSTANCE Answer(ULONG_PTR value) {
    return reinterpret_cast<HINSTANCE>(value);
}

bool Start(const std::u16string& command_line, LPCWSTR directory) {
    // CreateProcessW may write into its command line, so it gets a private copy.
    std::u16string line = command_line;
    PROCESS_INFORMATION started{};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                        &startup, &started)) {
        return false;
    }
    // Nobody waits for the new process. Closing both handles only gives up our references; the
    // process runs on.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

bool IsAddress(std::u16string_view file) {
    return file.find(u"://") != std::u16string_view::npos || file.starts_with(u"mailto:");
}

}  // namespace

HINSTANCE ShellExecuteW(HWND /*owner*/, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int /*show*/) {
    // A null verb means the default action, which is "open" here.
    if (verb != nullptr && wcsicmp16(verb, u"open") != 0) {
        return Answer(SE_ERR_NOASSOC);
    }
    if (file == nullptr || file[0] == 0) {
        return Answer(ERROR_FILE_NOT_FOUND);
    }
    std::u16string target(file);
    std::u16string arguments =
        parameters != nullptr && parameters[0] != 0 ? u" " + std::u16string(parameters) : u"";
    // A target that is no address is first tried as a program, quoted so that spaces stay inside
    // one argument. If it does not start, as with a document, control falls through to the opener.
    if (!IsAddress(target) && Start(KrlQuoteArgument(target) + arguments, directory)) {
        return Answer(42);
    }
    const char* opener = std::getenv("KRL_SHELL_OPEN");
    std::u16string open_with =
        Utf8ToUtf16(opener != nullptr && opener[0] != 0 ? opener : "xdg-open");
    // Paths get Linux separators, so "docs\a.pdf" becomes "docs/a.pdf"; addresses go through
    // unchanged. The parameters are not passed to the opener.
    std::u16string linux_target = target;
    if (!IsAddress(target)) {
        for (char16_t& unit : linux_target) {
            if (unit == u'\\') {
                unit = u'/';
            }
        }
    }
    return Start(KrlQuoteArgument(open_with) + u" " + KrlQuoteArgument(linux_target), directory)
               ? Answer(42)
               : Answer(ERROR_FILE_NOT_FOUND);
}
