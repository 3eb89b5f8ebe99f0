// The single instance: the first instance holds the named event for its life; a later one finds
// the first one's main sheet and asks it to show itself.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app_ids.h"
#include "vn_app.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

// The process a window belongs to: its handle is the process id shifted left by 24 bits plus a
// counter.
pid_t WindowProcess(HWND window) {
    return static_cast<pid_t>(reinterpret_cast<uintptr_t>(window) >> 24);
}

// Whether a process runs the same program file as this one.
bool RunsThisProgram(pid_t process, const struct stat& own) {
    struct stat other {};
    const std::string exe = "/proc/" + std::to_string(process) + "/exe";
    return stat(exe.c_str(), &other) == 0 && other.st_dev == own.st_dev &&
           other.st_ino == own.st_ino;
}

struct WakeWalk {
    CString caption;
    struct stat own;
};

BOOL WakeWindow(HWND window, LPARAM parameter) {
    const WakeWalk& walk = *reinterpret_cast<const WakeWalk*>(parameter);
    WCHAR title[100] = {};
    GetWindowTextW(window, title, 100);
    if (CString(title).Find(walk.caption) >= 0 &&
        RunsThisProgram(WindowProcess(window), walk.own)) {
        VnTraceLine(u"VnApp::InitInstance() VnApp instance found. Launch App\n");
        PostMessageW(window, VN_WM_LAUNCH_APP, 0, 0);
    }
    return TRUE;
}

}  // namespace

bool VnApp::ClaimSingleInstance() {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kVnInstanceEvent);
    if (event == nullptr) {
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(event);
        return false;
    }
    instance_event_ = event;
    return true;
}

void VnApp::WakeRunningInstance() const {
    WakeWalk walk;
    walk.caption.LoadString(IDS_SHEET_CAPTION);
    if (walk.caption.IsEmpty() || stat("/proc/self/exe", &walk.own) != 0) {
        return;
    }
    EnumWindows(&WakeWindow, reinterpret_cast<LPARAM>(&walk));
}
