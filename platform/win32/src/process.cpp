// CreateProcessW and the process objects behind its handles, and GetUserNameW.
//
// Each started program has a reaper thread that waits for it and signals its object; the thread
// holds the object, so the handles may be closed at any time.
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/kernel_object.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/text.h"

// Starts programs from Windows command lines and exposes them as waitable kernel objects.
// CreateProcessW splits the line, finds an executable file, spawns it and hands a ProcessObject to
// a detached thread, which reaps the child and records the exit code that GetExitCodeProcess
// reads. That state is shared under the process-wide signal lock. KrlQuoteArgument writes one
// argument so that KrlSplitCommandLine reads it back unchanged, so their backslash rules must
// change together. GetUserNameW stands apart and asks the password database.
extern char** environ;

namespace win32 {
namespace {

// OnWaitSatisfied is not overridden and ended_ never goes back to false, so a finished process
// stays signalled for later waits.
class ProcessObject final : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : pid_(pid) {}
    // Takes no lock because the wait functions call it with the signal lock held; locking that
    // mutex again would deadlock.
    bool IsSignalled() const override { return ended_; }
    pid_t pid() const { return pid_; }
    // Takes the signal lock itself, so a caller must not already hold it.
    DWORD ExitCode() {
        SignalLock lock;
        return ended_ ? exit_code_ : STILL_ACTIVE;
    }
    void Ended(DWORD code) {
        SignalLock lock;
        exit_code_ = code;
        ended_ = true;
    }

private:
    const pid_t pid_;
    bool ended_ = false;   // guarded by the signal lock
    DWORD exit_code_ = 0;  // guarded by the signal lock
};

// The regular file test matters because a searchable directory passes the X_OK check too.
bool IsProgram(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// When the path lookup fails, length is 0 and the folder comes out empty, which FindProgram skips.
std::string ProgramFolder() {
    WCHAR path[4096];
    DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    std::string program = Utf16ToUtf8(std::u16string(path, length));
    return program.substr(0, program.rfind('/'));
}

// The program file for a Windows program name, or empty.
std::string FindProgram(std::u16string name) {
    std::replace(name.begin(), name.end(), u'\\', u'/');
    std::string path = Utf16ToUtf8(name);
    std::vector<std::string> names = {path};
    // Tools\App.EXE is tried as Tools/App.EXE and then as Tools/App. The length test keeps a bare
    // .exe from becoming an empty name.
    if (path.size() > 4) {
        std::string ending = path.substr(path.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(), ::tolower);
        if (ending == ".exe") {
            names.push_back(path.substr(0, path.size() - 4));
        }
    }
    for (const std::string& candidate : names) {
        // A name with a slash is tested just as it stands, without a folder search.
        if (candidate.find('/') != std::string::npos) {
            if (IsProgram(candidate)) {
                return candidate;
            }
            continue;
        }
        // The running program's own folder goes ahead of PATH. The full name is tried in all the
        // folders before the name without .exe gets its turn.
        std::vector<std::string> folders = {ProgramFolder()};
        const char* search = std::getenv("PATH");
        for (std::string rest = search != nullptr ? search : ""; !rest.empty();) {
            size_t colon = rest.find(':');
            folders.push_back(rest.substr(0, colon));
            rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        }
        for (const std::string& folder : folders) {
            if (!folder.empty() && IsProgram(folder + "/" + candidate)) {
                return folder + "/" + candidate;
            }
        }
    }
    return {};
}

}  // namespace
}  // namespace win32

std::vector<std::u16string> KrlSplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::u16string word;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char16_t unit = line[i];
            if (unit == u'\\') {
                // Backslashes are special only in front of a quote. Two and a quote give one
                // backslash and a delimiting quote; three and a quote give one backslash and a
                // literal quote. Elsewhere, as in C:\dir, they are kept as they are.
                size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    word.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        word += u'"';
                        continue;
                    }
                    --i;  // the quote is read next
                } else {
                    word.append(backslashes, u'\\');
                    // The inner loop stopped just past the run, so this step back keeps the for
                    // loop's increment from skipping a unit.
                    --i;
                }
                continue;
            }
            if (unit == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    word += u'"';  // "" inside quotes is one quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            if (!quoted && (unit == u' ' || unit == u'\t')) {
                break;
            }
            word += unit;
        }
        // Pushed even when empty, so a pair of quotes on its own gives an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

std::u16string KrlQuoteArgument(std::u16string_view argument) {
    std::u16string quoted = u"\"";
    size_t backslashes = 0;
    for (char16_t unit : argument) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        if (unit == u'"') {
            // Each backslash is doubled and one more escapes the quote, so a single backslash
            // before a quote becomes three.
            quoted.append(backslashes * 2 + 1, u'\\');
        } else {
            quoted.append(backslashes, u'\\');
        }
        backslashes = 0;
        quoted += unit;
    }
    quoted.append(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line,
                    LPSECURITY_ATTRIBUTES /*process_attributes*/,
                    LPSECURITY_ATTRIBUTES /*thread_attributes*/, BOOL /*inherit_handles*/,
                    DWORD /*flags*/, LPVOID /*environment*/, LPCWSTR directory,
                    LPSTARTUPINFOW /*startup*/, LPPROCESS_INFORMATION information) {
    std::vector<std::u16string> words = KrlSplitCommandLine(
        command_line != nullptr ? std::u16string_view(command_line) : std::u16string_view());
    if (application == nullptr && words.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program =
        win32::FindProgram(application != nullptr ? std::u16string(application) : words[0]);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<std::string> arguments;
    // The resolved path becomes argv[0]. The first word of the command line is dropped even when
    // application names the program, so callers that pass both must still begin the line with a
    // program name.
    arguments.push_back(program);
    for (size_t i = 1; i < words.size(); ++i) {
        arguments.push_back(Utf16ToUtf8(words[i]));
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must not grow or change until
    // posix_spawn returns.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::u16string folder = directory != nullptr ? std::u16string(directory) : std::u16string();
    std::replace(folder.begin(), folder.end(), u'\\', u'/');
    // The change of directory happens in the child, so this process keeps its own.
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, Utf16ToUtf8(folder).c_str());
    }
    pid_t pid = 0;
    int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto object = std::make_shared<win32::ProcessObject>(pid);
    // The captured reference keeps the object alive after both handles are closed. Waiting also
    // clears the child from the process table, where it would otherwise stay as a zombie.
    std::thread([object] {
        int status = 0;
        while (waitpid(object->pid(), &status, 0) < 0 && errno == EINTR) {
        }
        // A program that exits with 3 reports 3; one killed by signal 9 reports 128 + 9 = 137, as
        // shells do.
        object->Ended(WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                        : 128u + static_cast<DWORD>(WTERMSIG(status)));
    }).detach();
    HANDLE process = win32::InsertObject(object);
    // Both handles name the same object, so its handle count is 2 and closing one leaves the other
    // usable.
    HANDLE thread = win32::InsertObject(object);
    if (information != nullptr) {
        *information =
            PROCESS_INFORMATION{process, thread, static_cast<DWORD>(pid), static_cast<DWORD>(pid)};
    } else {
        // With nowhere to return the handles, they would stay in the table for good. The program
        // runs on and is still reaped.
        CloseHandle(process);
        CloseHandle(thread);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto object = win32::LookupObject<win32::ProcessObject>(process);
    if (!object || exit_code == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exit_code = object->ExitCode();
    return TRUE;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    passwd entry{};
    passwd* found = nullptr;
    char storage[4096];
    if (getpwuid_r(geteuid(), &entry, storage, sizeof storage, &found) != 0 || found == nullptr) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    std::u16string name = Utf8ToUtf16(found->pw_name);
    // Counts the terminator, so a name of three units needs 4. The caller gets this number both on
    // success and when the buffer is too small, and can retry with it.
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = needed;
    return TRUE;
}
