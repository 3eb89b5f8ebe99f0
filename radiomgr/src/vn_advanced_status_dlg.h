// VnAdvancedStatusDlg: the modal "Advanced Status" dialog: the link's parameters in full, read
// again on a timer of the display settings' refresh interval. User-interface thread only.
#pragma once

#include "vn_page_context.h"
#include "window/afxwin.h"

class VnAdvancedStatusDlg : public CDialog {
public:
    explicit VnAdvancedStatusDlg(VnPageContext& context, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    UINT refresh_interval_ = 2000;  // milliseconds, set by the opener

    // The network name as the dialog shows it: longer than 15 characters, the first 15 and " ...".
    static std::u16string ShortNetworkName(const std::u16string& name);

private:
    void RefreshAdvancedStatus();
    void UpdateExtensionRows();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);
    void Show(std::initializer_list<int> ids, bool show);

    VnPageContext& context_;
    UINT_PTR timer_ = 0;
    CString ssid_, server_auth_, encryption_, auth_type_, mic_, qos_, ap_name_, ap_ip_, ap_mac_,
        power_save_, power_level_, levels5_, strength_, quality_, up_time_, preamble_, rx_rate_,
        tx_rate_, channel_, frequency_, channel_set_, ext_channel_, ext_frequency_, width_, mimo_,
        cckm_, mfp_;

    DECLARE_MESSAGE_MAP()
};
