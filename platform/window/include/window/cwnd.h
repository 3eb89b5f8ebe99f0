// CCmdTarget and CWnd: the objects behind windows. A CWnd is attached to at most one window
// (m_hWnd); messages to that window go to its WindowProc, which looks them up in the message map
// and falls back to Default(). Objects live on the user-interface thread.
#pragma once

#include "window/cstring.h"
#include "window/message_map.h"
#include "window/types.h"

class CDataExchange;
class CDC;
class CFont;
class CMenu;

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    static const KrlMessageMap* GetThisMessageMap();
    virtual const KrlMessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    // Finds the entry for a message in the map chain and calls it; false when none matches.
    bool DispatchToMap(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }  // NOLINT: as MFC

    // The object attached to a window; a window without one gets a plain CWnd owned by the layer
    // for as long as the window lives. Null only for null or unknown windows.
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);  // only an attached object, else null
    BOOL Attach(HWND window);
    HWND Detach();
    // Attaches this object to the dialog's control `id`, which then calls this object's map.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // A plain window of the layer: top-level (popup) without a parent, else a child.
    BOOL CreateEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;

    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    CWnd* SetFocus();
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    BOOL IsIconic() const;
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();

    UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
    BOOL KillTimer(UINT_PTR id);

    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    CMenu* GetSystemMenu(BOOL revert) const;
    HICON SetIcon(HICON icon, BOOL big);
    // A device context for measuring with the window's font (the back end's measuring surface);
    // given back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    CFont* GetFont() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);
    // WinHelp with the application's help file.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

    BOOL UpdateData(BOOL save_and_validate = TRUE);
    virtual void DoDataExchange(CDataExchange* exchange);

    // Runs messages until EndModalLoop; answers its result. The layer's own loop: the window may
    // be hidden and shown while it runs.
    int RunModalLoop();
    virtual void EndModalLoop(int result);
    bool InModalLoop() const { return modal_running_; }

    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
    virtual BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result);
    virtual BOOL OnCmdMsg(UINT id, int code);
    // The window's default handling of the message being handled now.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // Called after the window is gone; a layer-owned wrapper deletes itself here.
    virtual void PostNcDestroy();

    // Owner-draw, reflected from the parent to the control's own object.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);

    // Handlers with default handling, bound by the ON_WM_ entries.
    void OnClose();
    void OnDestroy();
    void OnNcPaint();
    void OnTimer(UINT_PTR id);
    BOOL OnHelpInfo(HELPINFO* info);
    void OnSysCommand(UINT command, LPARAM lparam);
    void OnSize(UINT type, int cx, int cy);
    void OnWindowPosChanging(WINDOWPOS* position);
    UINT OnPowerBroadcast(UINT event, LPARAM data);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnInitMenu(CMenu* menu);

protected:
    // Attaches a window made by the layer to this object (the layer calls it as it creates).
    friend struct KrlWindowAccess;
    bool auto_delete_ = false;  // a layer-owned wrapper
    bool modal_running_ = false;
    bool modal_ended_ = false;
    int modal_result_ = 0;
};

// The calling thread's message being handled (Default() and GetCurrentMessage()).
const MSG* GetCurrentMessage();
