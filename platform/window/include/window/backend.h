// The back end that presents the layer's windows: headless (records only, for rule tests) or real
// windows (window_wx). The layer keeps every window as a record (window/window_record.h) and tells
// the back end what changed; the back end turns the user's actions into messages posted to the
// layer. Every call is made on the user-interface thread, except Wake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "window/shell.h"
#include "window/types.h"

class IKrlDrawSurface;

enum class KrlWindowChange {
    Created,    // the record is complete (a dialog with its controls)
    Destroyed,  // the record is about to go
    Text,
    Visible,
    Enabled,
    Rect,
    Items,      // list or combo lines, list-view rows and columns, images
    Selection,  // selection, check, position, active page
    Menu,
    Icon,
};

struct KrlFileDialogRequest {
    HWND owner;
    bool open;
    std::u16string title;
    std::u16string filter;  // pairs of texts ended by 0
    std::u16string initial_name;
    std::u16string default_extension;
    DWORD flags = 0;        // OFN_ flags: OFN_FILEMUSTEXIST, OFN_OVERWRITEPROMPT
    std::u16string chosen;  // the answer
};

class IKrlWindowBackend {
public:
    virtual ~IKrlWindowBackend() = default;

    virtual void WindowChanged(HWND window, KrlWindowChange change) = 0;
    // A message box, modal; answers IDOK, IDCANCEL, IDYES, IDNO... or 0.
    virtual int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                           UINT type) = 0;
    // True with request.chosen set when the user chose a file.
    virtual bool FileDialog(KrlFileDialogRequest& request) = 0;
    // Shows a popup menu at a screen point; answers the chosen command id or 0.
    virtual UINT TrackPopupMenu(HMENU menu, POINT at, HWND owner) = 0;
    // The tray host's part of Shell_NotifyIconW; false while no tray host runs.
    virtual bool NotifyIcon(DWORD action, const NOTIFYICONDATAW& data) = 0;
    virtual POINT CursorPos() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    virtual COLORREF SysColor(int index) = 0;
    // Milliseconds of the layer's clock (timers run on it).
    virtual uint64_t Now() = 0;
    // Waits until Wake is called, native input was turned into messages, or the deadline of the
    // layer's clock passes (none: no timer pending).
    virtual void WaitForWork(std::optional<uint64_t> deadline) = 0;
    // Any thread: a message was posted; WaitForWork returns soon.
    virtual void Wake() = 0;
    // A surface for measuring text outside painting (the default font's metrics).
    virtual IKrlDrawSurface& MeasureSurface() = 0;
};

// The process's back end: headless unless a real one was installed before the first window.
IKrlWindowBackend& KrlWindowBackend();
// Installs a back end (the process keeps it); answers false once a window exists.
bool KrlInstallWindowBackend(IKrlWindowBackend* backend);

// ---- Input: what the user did, as a back end reports it (the headless tests act as the user
// through the same calls). Each changes the control's record as the control would and posts the
// notification to its parent, or the key to the window.
void KrlUserClicks(HWND control);              // button, check box, radio button
void KrlUserSelects(HWND control, int index);  // list box, combo box, list view row, tab
void KrlUserDoubleClicks(HWND control, int index);
void KrlUserClicksColumn(HWND list_view, int column);      // a list view's column header
void KrlUserTypes(HWND edit, const std::u16string& text);  // the edit's whole new text
// A key (VK_ code) with KRL_KEY_CONTROL / KRL_KEY_SHIFT; posted to the focused window of the
// process, else to `window`.
void KrlUserPressesKey(HWND window, WPARAM key, LPARAM modifiers);
// The user asks to close a top-level window (its close box): WM_SYSCOMMAND SC_CLOSE.
void KrlUserCloses(HWND window);
// The user opens a window's menu bar, or with `system` its system menu: as before any menu mode,
// WM_INITMENU with that menu is sent to the window, which may still change the menu. Nothing
// happens when the window has no such menu.
void KrlUserOpensMenu(HWND window, bool system = false);

// The system's events, as the session reports them: WM_POWERBROADCAST with `event`
// (PBT_APMSUSPEND, PBT_APMRESUMESUSPEND) sent to every top-level window of the process; the end
// of the session asks each with WM_QUERYENDSESSION and, when none refuses, sends WM_ENDSESSION
// TRUE to each (FALSE when one refused); answers whether the session may end.
void KrlSystemPowerEvent(WPARAM event);
bool KrlSessionEnds();

// ---- Painting an owner-drawn list box: sends WM_DRAWITEM for each line from `first` that fits
// in `height` pixels, on `surface`, with item rectangles `width` wide.
void KrlPaintOwnerDrawList(HWND list, IKrlDrawSurface& surface, int first, int width, int height);
