// CWinApp: the application object, the resource chain and the help file.
#pragma once

#include "window/cwnd.h"

class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    // One argument; a flag has lost its leading '-' or '/'.
    virtual void ParseParam(const WCHAR* param, BOOL flag, BOOL last);
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR app_name = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    LPCWSTR m_pszAppName = nullptr;  // the application's name (the title of message boxes)
    LPCWSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop of the main window (after InitInstance answered nonzero).
    virtual int Run();
    void ParseCommandLine(CCommandLineInfo& info);
    void SetAppName(LPCWSTR name);
    void SetHelpFile(LPCWSTR path);
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
    void EnableWaitCursor() {}

    // The program's entry: records the arguments (UTF-8, turned into UTF-16), runs InitInstance,
    // Run when it answered nonzero, ExitInstance; answers the exit code.
    static int Main(int argc, char** argv);

private:
    std::u16string app_name_;
    std::u16string help_file_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module resources are loaded from first; the program's own are the fall-back.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
void AfxEnableControlContainer();
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = 0);

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
