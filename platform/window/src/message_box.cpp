// Message boxes, file dialogs and help requests: the back end shows them, the layer keeps the
// rules (the owner is disabled while a message box shows, help requests are recorded).
#include <cstdio>
#include <cstdlib>

#include "win32/text.h"
#include "window/file_dialog.h"
#include "window/help_log.h"
#include "window/user.h"
#include "window_internal.h"

namespace {

// Shows message boxes and file dialogs through the window back end and keeps a process-wide list
// of help requests. WinHelpW appends to that list, which tests or callers read and empty through
// the two accessors below it. A file dialog is prepared by its constructor, run by DoModal, and
// then asked for its name and extension, which are cut from the stored path.
std::vector<KrlHelpRequest>& HelpRequests() {
    static std::vector<KrlHelpRequest> requests;
    return requests;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    HWND top = krlwin::TopLevelOf(owner);
    // Only a window that was enabled on entry is disabled and later enabled again. With nested
    // boxes on one owner, the inner one finds it disabled and leaves it so until the outer box
    // ends.
    bool disable = top != nullptr && IsWindowEnabled(top);
    if (disable) {
        EnableWindow(top, FALSE);
    }
    int answer = KrlWindowBackend().MessageBox(top, text != nullptr ? text : u"",
                                               caption != nullptr ? caption : u"Error", type);
    if (disable) {
        EnableWindow(top, TRUE);
    }
    return answer;
}

BOOL WinHelpW(HWND window, LPCWSTR help_file, UINT command, ULONG_PTR data) {
    KrlHelpRequest request{window, help_file != nullptr ? help_file : u"", command, data, {}};
    if (command == HELP_WM_HELP && data != 0) {
        // A table of {control id, context id} pairs ended by a 0 pair; bounded against a table
        // that lacks its end.
        const auto* pairs = reinterpret_cast<const DWORD*>(data);
        // The limit is 1024 pairs. {101, 5001, 102, 0, 0, 0} stores four values, because a single
        // 0 inside a pair does not end the table.
        for (size_t i = 0; i < 2 * 1024 && !(pairs[i] == 0 && pairs[i + 1] == 0); i += 2) {
            request.context_pairs.push_back(pairs[i]);
            request.context_pairs.push_back(pairs[i + 1]);
        }
    }
    if (std::getenv("KRL_HELP_TRACE") != nullptr) {
        std::fprintf(stderr, "WinHelp %s command %u data 0x%lx\n",
                     Utf16ToUtf8(request.help_file).c_str(), command,
                     static_cast<unsigned long>(data));
    }
    HelpRequests().push_back(std::move(request));
    return TRUE;
}

// Returns the live list, so a later WinHelpW call may move its elements and invalidate pointers
// into it.
const std::vector<KrlHelpRequest>& KrlHelpRequests() {
    return HelpRequests();
}

void KrlClearHelpRequests() {
    HelpRequests().clear();
}

CFileDialog::CFileDialog(BOOL open, LPCWSTR default_extension, LPCWSTR file_name, DWORD flags,
                         LPCWSTR filter, CWnd* parent)
    : CDialog(0, parent), open_(open), default_extension_(default_extension), path_(file_name) {
    // "Text (*.txt)|*.txt|All (*.*)|*.*||" becomes pairs ended by 0, the list by a second 0.
    if (filter != nullptr) {
        for (const WCHAR* at = filter; *at != 0; ++at) {
            filter_ += *at == u'|' ? u'\0' : *at;
        }
        filter_ += u'\0';
    }
    m_ofn.lStructSize = sizeof(OPENFILENAMEW);
    m_ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
    // Points into filter_, which must therefore be complete before this line and stay unchanged
    // afterwards.
    m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = default_extension;
}

INT_PTR CFileDialog::DoModal() {
    KrlFileDialogRequest request;
    request.owner = m_ofn.hwndOwner;
    request.open = open_ != FALSE;
    request.title = m_ofn.lpstrTitle != nullptr ? m_ofn.lpstrTitle : u"";
    // Copies the member string because building one from the pointer would stop at the first
    // embedded 0.
    request.filter = m_ofn.lpstrFilter != nullptr ? filter_ : std::u16string();
    request.initial_name = path_.str();
    request.flags = m_ofn.Flags;
    // The package passes "*.txt" and "*.prf": the extension is what follows the last '.'.
    std::u16string extension = m_ofn.lpstrDefExt != nullptr ? m_ofn.lpstrDefExt : u"";
    // "*.txt" gives "txt", and "txt" without a dot is used whole.
    size_t dot = extension.rfind(u'.');
    request.default_extension = dot == std::u16string::npos ? extension : extension.substr(dot + 1);
    if (!KrlWindowBackend().FileDialog(request)) {
        // Cancelling leaves path_ as it was.
        return IDCANCEL;
    }
    std::u16string chosen = request.chosen;
    size_t slash = chosen.find_last_of(u"/\\");
    // The dot test looks at the last path part only: with extension "txt", "/a.b/report" becomes
    // "/a.b/report.txt", while "/a.b/report.dat" stays.
    std::u16string name = slash == std::u16string::npos ? chosen : chosen.substr(slash + 1);
    if (!request.default_extension.empty() && name.find(u'.') == std::u16string::npos) {
        chosen += u"." + request.default_extension;
    }
    path_ = CString(chosen);
    return IDOK;
}

CString CFileDialog::GetFileName() const {
    const std::u16string& path = path_.str();
    size_t slash = path.find_last_of(u"/\\");
    return CString(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const {
    std::u16string name = GetFileName().str();
    // Searching the bare name keeps a dot in a folder from counting; "archive.tar.gz" gives "gz".
    size_t dot = name.rfind(u'.');
    return CString(dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1));
}
