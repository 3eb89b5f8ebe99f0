/*
 * Shows a message box whose caption comes from a string resource, with its text either given
 * directly or loaded by the second overload, which then calls the first.
 */
#include "guicore/guicore.h"
#include "window/afxwin.h"

int WgHelper::ShowMessageBox(CWnd* parent, const CString& text, long captionId,
                             unsigned long style) {
    CString caption;
    caption.LoadString(static_cast<UINT>(captionId));
    return MessageBoxW(parent != nullptr ? parent->GetSafeHwnd() : nullptr, text, caption,
                       static_cast<UINT>(style));
}

int WgHelper::ShowMessageBox(CWnd* parent, long textId, long captionId, unsigned long style) {
    CString text;
    text.LoadString(static_cast<UINT>(textId));
    return ShowMessageBox(parent, text, captionId, style);
}
