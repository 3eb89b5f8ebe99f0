// The shell's calls: the notification-area icon, "open", and the shell's version.
#pragma once

#include "window/types.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
};

// Adds, changes or removes an icon of the notification area (the tray host). Fails while no tray
// host runs; when one appears, every top-level window of the process receives "TaskbarCreated".
BOOL Shell_NotifyIconW(DWORD action, NOTIFYICONDATAW* data);

// Only the verb "open" (or none): a program file is started, anything else is opened with the
// desktop's opener (KRL_SHELL_OPEN, default "xdg-open"). Answers a value above 32 on success,
// SE_ERR_NOASSOC (31) for another verb, ERROR_FILE_NOT_FOUND (2) when nothing could be started.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int show);
constexpr ULONG_PTR SE_ERR_NOASSOC = 31;

struct DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO* info);
