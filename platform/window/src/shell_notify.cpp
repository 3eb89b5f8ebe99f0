// The notification-area icon through the back end's tray host.
#include "win32/errors.h"
#include "window/shell.h"
#include "window/user.h"
#include "window_internal.h"

BOOL Shell_NotifyIconW(DWORD action, NOTIFYICONDATAW* data) {
    if (data == nullptr || data->cbSize < sizeof(NOTIFYICONDATAW) || !IsWindow(data->hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    data->szTip[127] = 0;
    return KrlWindowBackend().NotifyIcon(action, *data) ? TRUE : FALSE;
}
