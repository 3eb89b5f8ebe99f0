// The Diagnostics page's Network Managed Test button.
#include "statistics_page_ids.h"
#include "vn_app_prop_sheet.h"
#include "vn_network_test_dlg.h"
#include "vn_statistics_page.h"

// The sheet is given the address of a local dialog, so the target must be cleared after DoModal
// returns and before the dialog is destroyed.
void VnStatisticsPage::OnNetworkManagedTest() {
    VnNetworkTestDlg dialog(context_.Root(), context_.Adapter(), this);
    auto* sheet = dynamic_cast<VnAppPropSheet*>(GetParent());
    if (sheet != nullptr) {
        sheet->SetAdapterEventTarget(&dialog);
    }
    dialog.DoModal();
    if (sheet != nullptr) {
        sheet->SetAdapterEventTarget(nullptr);
    }
}
