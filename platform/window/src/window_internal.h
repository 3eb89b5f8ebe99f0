// What the layer's own units share: window creation, back-end notification, calling a window.
#pragma once

#include <string>

#include "window/backend.h"
#include "window/resources.h"
#include "window/window_record.h"

namespace krlwin {

struct WindowSpec {
    KrlWindowKind kind = KrlWindowKind::Window;
    HWND parent = nullptr;  // a child's parent
    HWND owner = nullptr;   // a top-level window's owner
    int id = 0;
    DWORD style = 0;
    std::u16string text;
    RECT rect{};
};

// Makes the record (not yet announced to the back end; see Announce).
HWND CreateWindowRecord(const WindowSpec& spec, CWnd* object);
// Tells the back end that the window (and its children) exist.
void Announce(HWND window);
// Sends WM_DESTROY to the window and its children (children first is Windows' order for
// WM_NCDESTROY; WM_DESTROY goes to the parent first), removes the records, detaches objects and
// calls their PostNcDestroy.
bool DestroyWindowTree(HWND window);
void Changed(HWND window, KrlWindowChange change);

// Calls the window's procedure (its object's WindowProc, else the default) on this thread.
LRESULT CallWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The top-level window a window belongs to (itself for a top-level one), or null.
HWND TopLevelOf(HWND window);
// Whether the window belongs to this process.
bool IsLocal(HWND window);
// Posts to this process's queue (any thread).
void PostLocal(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Removes the window's timers and queued messages.
void ForgetWindowMessages(HWND window);

// The name of a registered message number, or empty.
std::u16string RegisteredMessageName(UINT message);

// The layer's handling of one message taken from the queue: PreTranslateMessage of the objects
// from the message's window up to its top-level window, the dialog keys, then dispatch.
void TranslateAndDispatch(MSG& message);

// Finds a dialog resource in the resource chain (the resource handle, then the program).
const KrlResourceDialog* FindDialogInChain(UINT id);

// Pixels of a dialog-unit rectangle (base units 6 x 13, as the default dialog font gives).
RECT DialogUnitsToPixels(short x, short y, short cx, short cy);

}  // namespace krlwin
