// The per-user directory of top-level windows, through which EnumWindows, GetWindowTextW and
// PostMessageW reach the windows of the user's other processes, with or without an X server.
//
// Each process with a top-level window listens on a Unix socket "<pid>.sock" in the user's
// runtime directory ("windows", mode 0700) and answers only peers of its own user (SO_PEERCRED).
// A request is one packet: a list of the process's top-level windows (handle, shown, title), or a
// message posted to one window or to all of them. Only messages whose parameters are plain values
// cross: WM_APP+0x6E and the registered messages "KRSuccessMessage" and "TaskbarCreated"
// (registered messages travel by name). Any other message, one whose parameter the receiver would
// take for a pointer, is refused.
#pragma once

#include <string>
#include <vector>

#include "window/types.h"

// The top-level windows of the user's other processes with a window directory socket.
std::vector<HWND> KrlRemoteTopLevelWindows();
// The title of another process's window; false when it is unknown or cannot be asked.
bool KrlRemoteWindowTitle(HWND window, std::u16string& title);
// Whether a message may cross between processes (the receiver's rule; senders ask it too).
bool KrlMessageCrossesProcesses(UINT message);
// The socket of process `pid` in the directory (empty when the directory cannot be used).
std::string KrlWindowDirectorySocket(int pid);
// Posts through one socket: `window` is a window of that process or HWND_BROADCAST. FALSE with
// ERROR_ACCESS_DENIED when the receiver refused the message, ERROR_INVALID_WINDOW_HANDLE when
// the window is unknown there, ERROR_NOT_FOUND when nobody listens.
BOOL KrlPostThroughSocket(const std::string& socket_path, HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam);
// Starts this process's listener (the layer does so with its first top-level window).
void KrlStartWindowDirectory();
