// CWinApp: the one application object, the resource chain, the program's entry and its loop.
#include <cstdio>
#include <vector>

#include "win32/text.h"
#include "window/resources.h"
#include "window/user.h"
#include "window/win_app.h"
#include "window_internal.h"

namespace {

// Connects the single application object with the program's entry. The CWinApp constructor stores
// its address here, normally while globals are built, and Main then saves the arguments and runs
// InitInstance, the message loop and ExitInstance on it. The free Afx functions read the same
// variables, and those that need the application also cope with its absence.
CWinApp* the_app = nullptr;
// Null means that resources come from the program itself.
HINSTANCE resource_handle = nullptr;
std::vector<std::u16string> arguments;  // after the program name

}  // namespace

void CCommandLineInfo::ParseParam(const WCHAR* /*param*/, BOOL /*flag*/, BOOL /*last*/) {}

CWinApp::CWinApp(LPCWSTR app_name) {
    the_app = this;
    m_hInstance = GetModuleHandleW(nullptr);
    if (app_name != nullptr) {
        SetAppName(app_name);
    }
}

CWinApp::~CWinApp() {
    // Clears the pointer only if it still names this object, so a later application object stays
    // registered.
    if (the_app == this) {
        the_app = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

int CWinApp::Run() {
    MSG message;
    // GetMessageW returns zero on WM_QUIT, whose wParam carries the exit code given to
    // PostQuitMessage.
    while (GetMessageW(&message, nullptr, 0, 0)) {
        krlwin::TranslateAndDispatch(message);
    }
    return static_cast<int>(message.wParam);
}

// "-flag" and "/flag" are flags without their prefix, as MFC gives them.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        bool flag = !argument.empty() && (argument[0] == u'-' || argument[0] == u'/');
        std::u16string text = flag ? argument.substr(1) : argument;
        info.ParseParam(text.c_str(), flag ? TRUE : FALSE,
                        i + 1 == arguments.size() ? TRUE : FALSE);
    }
}

void CWinApp::SetAppName(LPCWSTR name) {
    // The public pointer refers to the member string's storage, so it must be set again after each
    // assignment, which may move the text.
    app_name_ = name != nullptr ? name : u"";
    m_pszAppName = app_name_.c_str();
}

void CWinApp::SetHelpFile(LPCWSTR path) {
    help_file_ = path != nullptr ? path : u"";
    m_pszHelpFilePath = help_file_.c_str();
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
    WinHelpW(m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, command,
             data);
}

int CWinApp::Main(int argc, char** argv) {
    // Filled before InitInstance, which is where a program usually calls ParseCommandLine.
    arguments.clear();
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8ToUtf16(argv[i]));
    }
    if (the_app == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    int code = 0;
    // If InitInstance returns FALSE the loop is skipped, but ExitInstance still runs.
    if (the_app->InitInstance()) {
        code = the_app->Run();
    }
    int exit_code = the_app->ExitInstance();
    // The loop's code wins unless it is zero: 0 from Run and 3 from ExitInstance give 3, while 2
    // and 3 give 2.
    return code != 0 ? code : exit_code;
}

CWinApp* AfxGetApp() {
    return the_app;
}

CWnd* AfxGetMainWnd() {
    return the_app != nullptr ? the_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    return resource_handle != nullptr ? resource_handle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module) {
    resource_handle = module;
}

void AfxEnableControlContainer() {}

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*help_id*/) {
    CWnd* main = AfxGetMainWnd();
    // Without an application name the box gets an empty caption.
    LPCWSTR caption =
        the_app != nullptr && the_app->m_pszAppName != nullptr ? the_app->m_pszAppName : u"";
    return MessageBoxW(main != nullptr ? main->m_hWnd : nullptr, text, caption, type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
    CString text;
    text.LoadString(string_id);
    return AfxMessageBox(text, type, help_id);
}

CWaitCursor::CWaitCursor() {
    // The cursor lasts as long as the object: the destructor switches it off at the end of the
    // scope.
    KrlWindowBackend().SetWaitCursor(true);
}

CWaitCursor::~CWaitCursor() {
    KrlWindowBackend().SetWaitCursor(false);
}
