/*
 * Fills the page with live adapter counters and opens what lies behind its four buttons. Each call
 * of PeriodicRefresh reads the monitor into counters_, and UpdateData(FALSE) then carries them
 * through DoDataExchange into the controls that kCounters names. Monitor, adapter and readiness
 * come from the page context, which is held by reference and must outlive the page. Three button
 * handlers run a modal dialog that lives on their stack; the fourth starts a separate program.
 */
#include "vn_statistics_page.h"

#include "statistics_page_ids.h"
#include "vn_adapter_info_dlg.h"
#include "vn_advanced_statistics_dlg.h"
#include "vn_app.h"
#include "vn_app_prop_sheet.h"
#include "vn_dialog_support.h"
#include "vn_dialog_texts.h"
#include "vn_load_string.h"
#include "vn_network_test_dlg.h"

using namespace statistics_page;

namespace {

// Strings 2392 to 2395 each serve two controls, so a change to one of them alters two labels.
constexpr VnDialogItemText kTexts[] = {
    {VN_DIALOG_ITSELF, 2390},
    {1025, 2391},
    {1163, 2392},
    {1165, 2393},
    {1167, 2394},
    {1169, 2395},
    {1026, 2400},
    {1171, 2392},
    {1173, 2393},
    {1178, 2394},
    {1180, 2395},
    {1162, 2397},
    {1144, 2398},
    {1182, 2399},
    {1222, 2520},
    {0, 0},
};

// Pairs of control id and help topic, closed by a pair of zeros. A label and its value share a
// topic: 1163 and 1164 both lead to 0x60421.
constexpr DWORD kHelp[] = {
    1163, 0x60421, 1164, 0x60421, 1165, 0x60422, 1166, 0x60422, 1167, 0x60423,
    1168, 0x60423, 1169, 0x60424, 1170, 0x60424, 1171, 0x60426, 1172, 0x60426,
    1173, 0x60427, 1177, 0x60427, 1178, 0x60428, 1179, 0x60428, 1180, 0x60429,
    1181, 0x60429, 1144, 0x6042B, 1162, 0x6042D, 1182, 0x60534, 0,    0,
};

// The page's value controls and the counter each shows.
constexpr std::pair<int, int> kCounters[] = {
    {1164, 1}, {1166, 2}, {1168, 3}, {1170, 4}, {1172, 13}, {1177, 14}, {1179, 15}, {1181, 16},
};

}  // namespace

BEGIN_MESSAGE_MAP(VnStatisticsPage, VnAppPropPage)
ON_BN_CLICKED(kAdvancedStatistics, &VnStatisticsPage::OnAdvancedStatistics)
ON_BN_CLICKED(kAdapterInformation, &VnStatisticsPage::OnAdapterInformation)
ON_BN_CLICKED(kClientManagedTest, &VnStatisticsPage::OnClientManagedTest)
ON_BN_CLICKED(kNetworkManagedTest, &VnStatisticsPage::OnNetworkManagedTest)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnStatisticsPage::VnStatisticsPage(VnPageContext& context)
    : VnAppPropPage(kDialog, 0), context_(context) {}

BOOL VnStatisticsPage::OnInitDialog() {
    SetDialogItemTexts(this, kTexts);
    return CPropertyPage::OnInitDialog();
}

void VnStatisticsPage::DoDataExchange(CDataExchange* exchange) {
    CPropertyPage::DoDataExchange(exchange);
    // The second number of a pair is an index into the driver's counter array, so control 1172
    // shows counters[13].
    for (auto [control, counter] : kCounters) {
        DDX_Counter64(exchange, control, counters_.counters[static_cast<size_t>(counter)]);
    }
}

void VnStatisticsPage::PeriodicRefresh() {
    WgAdapterMonitor* monitor = context_.Monitor();
    if (monitor != nullptr && monitor->GetDriverStatistics(&counters_) != WG_STATUS_SUCCESS) {
        counters_ = {};
    }
    const BOOL ready = context_.IsAdapterNotReady() == 0;
    // Both buttons must exist in the dialog template, as the result of GetDlgItem is used without
    // a null test.
    GetDlgItem(kAdvancedStatistics)->EnableWindow(ready);
    GetDlgItem(kAdapterInformation)->EnableWindow(ready);
    // Comes last so that the controls show the values just read or zeroed.
    UpdateData(FALSE);
}

void VnStatisticsPage::OnAdvancedStatistics() {
    WgMonitorState state;
    // With no monitor the dialog gets the refresh interval of a state as constructed.
    if (WgAdapterMonitor* monitor = context_.Monitor()) {
        monitor->GetMonitorState(&state);
    }
    VnAdvancedStatisticsDlg dialog(context_, nullptr);
    dialog.refresh_interval_ = state.GetRefreshInterval();
    dialog.DoModal();
}

void VnStatisticsPage::OnAdapterInformation() {
    VnAdapterInfoDlg dialog(nullptr);
    dialog.DoModal();
}

void VnStatisticsPage::OnClientManagedTest() {
    // The diagnostics program may be missing; its start is not reported.
    VnApp::StartProcess(u"ruvuvoz.exe");
}

void VnStatisticsPage::OnNetworkManagedTest() {
    VnNetworkTestDlg dialog(context_.Root(), context_.Adapter(), nullptr);
    auto* sheet = dynamic_cast<VnAppPropSheet*>(GetParent());
    if (sheet != nullptr) {
        sheet->SetAdapterEventTarget(&dialog);
    }
    dialog.DoModal();
    if (sheet != nullptr) {
        sheet->SetAdapterEventTarget(nullptr);
    }
}

BOOL VnStatisticsPage::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
