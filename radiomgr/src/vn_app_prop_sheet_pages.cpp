// The main sheet's pages: which are added, in their order, and the profile page's refresh.
#include "vn_app_config.h"
#include "vn_app_page_context.h"
#include "vn_app_prop_sheet.h"
#include "vn_configuration_page.h"
#include "vn_history_page.h"
#include "vn_link_status_page.h"
#include "vn_statistics_page.h"

// Builds the pages on one shared context, which has to exist before the pages constructed from it,
// and adds them in the order shown to the user. The configuration page depends on a policy and the
// history page on a registry value, so either pointer can stay null; the refresh handler tests for
// that before using the configuration page.
void VnAppPropSheet::AddPages() {
    page_context_ = std::make_unique<VnAppPageContext>();
    status_page_ = std::make_unique<VnLinkStatusPage>(*page_context_);
    AddPage(status_page_.get());
    if (page_context_->GetPolicy(VN_POLICY_ENABLE_PROFILE_MANAGEMENT) != 0) {
        profile_page_ = std::make_unique<VnConfigurationPage>(*page_context_);
        AddPage(profile_page_.get());
    }
    statistics_page_ = std::make_unique<VnStatisticsPage>(*page_context_);
    AddPage(statistics_page_.get());
    WgRegKey key;
    DWORD history = 0;
    // A key or value that cannot be read leaves the history page out, because the flag starts at
    // 0.
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath) &&
        key.GetValue(u"DisplayHistory", &history) && history != 0) {
        history_page_ = std::make_unique<VnHistoryPage>();
        AddPage(history_page_.get());
        SetHistoryLog(history_page_.get());
    }
}

LRESULT VnAppPropSheet::OnRefreshProfilePage(WPARAM /*wparam*/, LPARAM /*lparam*/) {
    if (profile_page_ != nullptr) {
        profile_page_->RefreshPage();
    }
    return 0;
}
