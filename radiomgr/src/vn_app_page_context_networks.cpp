// The pages' context runs the available-networks dialog over the current adapter and hands the
// user's request to the profile page.
#include "vn_app_page_context.h"
#include "vn_client_survey_host.h"
#include "vn_site_survey_dlg.h"

namespace {

// The client library's host with the monitor's choice of decibels.
class PageSurveyHost : public VnClientSurveyHost {
public:
    explicit PageSurveyHost(VnPageContext& context)
        : VnClientSurveyHost(context.Root(), context.Adapter()) {
        WgMonitorState state;
        if (WgAdapterMonitor* monitor = context.Monitor()) {
            monitor->GetMonitorState(&state);
        }
        dbm_ = state.GetDbm();
    }
};

}  // namespace

void VnAppPageContext::RunAvailableNetworks(VnNetworkRequest* request) {
    PageSurveyHost host(*this);
    VnSiteSurveyDlg dialog(host, AfxGetMainWnd());
    dialog.DoModal();
    if (request != nullptr) {
        request->modify = dialog.ModifyRequested != 0;
        request->modifyProfile = dialog.ModifyProfile;
        request->modifyReason = dialog.ModifyReason;
        request->create = dialog.CreateRequested != 0;
        request->createSsid = dialog.CreateSsid;
        request->createInfrastructure = static_cast<uint32_t>(dialog.CreateInfrastructure);
    }
}
