// VnStatisticsPage: the main sheet's "Diagnostics" page: the adapter's frame and byte counters
// and the buttons to the adapter information, the advanced statistics and the diagnostics tests.
// User-interface thread only.
#pragma once

#include "vn_app_prop_page.h"
#include "vn_page_context.h"
#include "window/afxwin.h"

class VnStatisticsPage : public VnAppPropPage {
public:
    explicit VnStatisticsPage(VnPageContext& context);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // The sheet's timer: reads the counters (zero when the read fails; kept without a monitor),
    // enables the buttons by the adapter's state and shows the counters.
    void PeriodicRefresh() override;

private:
    void OnAdvancedStatistics();
    void OnAdapterInformation();
    void OnClientManagedTest();
    // The network-managed test, modal; the sheet hands it the adapter events while it is open
    // (vn_statistics_page_network_test.cpp).
    void OnNetworkManagedTest();
    BOOL OnHelpInfo(HELPINFO* info);

    VnPageContext& context_;
    WcDriverStatistics counters_;

    DECLARE_MESSAGE_MAP()
};
