#include "vn_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "win32/file_descriptor.h"
#include "win32/text.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace {

// A composed line fills at most this many units (the buffer of 1024 with its terminator).
constexpr size_t kTraceLineUnits = 1023;

std::atomic<bool> trace_to_file{false};
std::atomic<bool> trace_to_console{false};

// One level of the trace file's folder: created 0700 when missing, else it must be a directory
// of the user's own that nobody else may write.
bool OwnFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    const std::string local = std::string(home) + "/.local";
    if (!OwnFolder(local)) {
        return {};
    }
    return local + "/state";
}

std::string TraceFolder() {
    std::string folder = StateFolder();
    for (const char* level : {"", "/krl", "/radiomgr"}) {
        folder += level;
        if (folder.empty() || !OwnFolder(folder)) {
            return {};
        }
    }
    return folder;
}

// Appends the line to the trace file, created 0600; a file that is not a regular file of the
// user's own is left alone (the line is dropped).
void AppendToFile(const std::string& text) {
    const std::u16string path = VnTraceFilePath();
    if (path.empty()) {
        return;
    }
    const KrlFileDescriptor file(open(
        Utf16ToUtf8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != geteuid()) {
        return;
    }
    if ((status.st_mode & 077) != 0) {
        fchmod(file.get(), 0600);
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(file.get(), text.data() + written, text.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<size_t>(n);
    }
}

}  // namespace

void VnSetTraceOutputs(bool file, bool console) {
    trace_to_file = file;
    trace_to_console = console;
}

std::u16string VnTraceFilePath() {
    const std::string folder = TraceFolder();
    return folder.empty() ? std::u16string() : Utf8ToUtf16(folder + "/Tqz.txt");
}

void VnTraceLine(const WCHAR* format, ...) {
    const bool to_file = trace_to_file;
    const bool to_console = trace_to_console;
    if ((!to_file && !to_console) || format == nullptr) {
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::u16string prefix =
        FormatWide(u"%d:%02d:%02d.%03d [%8X] ", now.wHour, now.wMinute, now.wSecond,
                   now.wMilliseconds, static_cast<unsigned>(GetCurrentThreadId()));
    va_list args;
    va_start(args, format);
    const CutLine line =
        FormatTraceLine(kTraceLineUnits, ExactFill::Fits, prefix.c_str(), format, args);
    va_end(args);
    const std::string text = Utf16ToUtf8(line.text);
    if (to_file) {
        AppendToFile(text);
    }
    if (to_console) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}
