// The window functions of the layer: windows, messages, timers, focus, placement, enumeration and
// message boxes. They have their Windows names and results. Windows belong to the process's one
// user-interface thread (the thread that created them); PostMessageW may be called from any
// thread, SendMessageW from another thread waits until the user-interface thread has handled it.
// A window of another process of the same user is reached through the window directory
// (window/window_directory.h): EnumWindows lists it, GetWindowTextW reads its title and
// PostMessageW posts to it.
#pragma once

#include <string>

#include "window/types.h"

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM parameter);

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// HWND_BROADCAST posts to every top-level window of the user, shown or hidden, in every process.
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Takes the next message for the calling thread's windows, waiting for one; 0 on WM_QUIT.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
// Flag PM_REMOVE (1) or not: takes or looks at the next message without waiting.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// Waits until a message may be there (posted, sent from another thread, a timer due, input).
BOOL WaitMessage();
LRESULT DispatchMessageW(const MSG* message);
// Character translation has nothing to do here (WM_KEYDOWN is all the layer uses): FALSE.
BOOL TranslateMessage(const MSG* message);
// A dialog's keys: Enter is WM_COMMAND IDOK, Escape WM_COMMAND IDCANCEL, sent to `dialog`.
BOOL IsDialogMessageW(HWND dialog, MSG* message);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// This process's message number for `name` (case-insensitive, 0xC000-0xFFFF); the same name
// gives the same number in a process. A registered message crosses processes by its name.
UINT RegisterWindowMessageW(LPCWSTR name);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

BOOL IsWindow(HWND window);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR text, int size);
int GetWindowTextLengthW(HWND window);
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT command);
constexpr UINT GW_OWNER = 4;
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
BOOL IsIconic(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// Top-level windows of the user: this process's first, then other processes' (their order in the
// directory). The walk stops when the procedure answers FALSE.
BOOL EnumWindows(WNDENUMPROC procedure, LPARAM parameter);
BOOL GetCursorPos(LPPOINT point);
COLORREF GetSysColor(int index);

// A message box owned by `owner`; the answer (IDOK, IDYES, ...) or 0 when it could not be shown.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Help requests are recorded (window/help_log.h); the call succeeds without a help viewer.
BOOL WinHelpW(HWND window, LPCWSTR help_file, UINT command, ULONG_PTR data);
