/*
 * Posts the sheet's refresh instead of sending it, so activation finishes first.
 */
#include "vn_app_prop_page.h"

#include "vn_app_config.h"

BOOL VnAppPropPage::OnSetActive() {
    CPropertySheet* sheet = GetSheet();
    if (sheet != nullptr && sheet->m_hWnd != nullptr) {
        sheet->PostMessage(VN_WM_UPDATE_PAGE, 0, 0);
    }
    return TRUE;
}
