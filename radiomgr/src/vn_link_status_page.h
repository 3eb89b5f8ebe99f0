// VnLinkStatusPage: the main sheet's "Current Status" page: the active profile, the link, the
// radio, the signal as a coloured bar and the link's parameters, from the adapter monitor and the
// client library; "Advanced" opens the Advanced Status dialog. User-interface thread only.
#pragma once

#include "vn_app_prop_page.h"
#include "vn_page_context.h"
#include "window/afxwin.h"

// The adapter's picture (a bitmap id of the language library) by its capabilities and device
// information; 0 when they cannot be read.
int VnAdapterPictureId(WcUtility* utility, WcAdapter* adapter, const WcDeviceInfo& info);

class VnLinkStatusPage : public VnAppPropPage {
public:
    explicit VnLinkStatusPage(VnPageContext& context);
    ~VnLinkStatusPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // The sheet's timer: reads every field again.
    void PeriodicRefresh() override;

    // The bar's position for a signal level and connection mode (mode 1: fixed steps by level;
    // -1 leaves the position), and the bar's colour for a level (CLR_DEFAULT leaves it).
    static int BarPositionForLevel(uint32_t level);
    static COLORREF BarColourForLevel(uint32_t level);

private:
    void OnAdvanced();
    BOOL OnHelpInfo(HELPINFO* info);
    void UpdateExtensionRows();
    void UpdateSignalBar();
    void UpdateRadioStatus();
    void ShowAdapterPicture();
    // The bitmap the adapter's bands and modes choose, 0 to leave the picture.
    int AdapterPictureId();

    VnPageContext& context_;
    CProgressCtrl signal_bar_;
    CStatic logo_;
    CStatic adapter_picture_;
    HBITMAP logo_bitmap_ = nullptr;
    HBITMAP adapter_bitmap_ = nullptr;

    CString profile_name_, link_status_, wireless_mode_, network_type_, server_auth_, signal_text_,
        radio_status_, channel_, ext_channel_, encryption_;

    DECLARE_MESSAGE_MAP()
};
