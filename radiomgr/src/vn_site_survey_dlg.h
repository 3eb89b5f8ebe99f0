// VnSiteSurveyDlg: the modal dialog "Available Infrastructure and Ad Hoc Networks" (dialog 143).
// It lists the networks of the adapter's last scan, one row per access point or ad hoc cell, in
// the columns the user chose, merges each scan into the rows every 5 s (timer 103 on the layer's
// clock), sorts them by a clicked column (the key and direction last for the process), marks the
// connected network, and connects to a row: it activates a matching profile, or closes leaving a
// request to create a profile for the network or to edit a matching one that does not fit.
// User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "vn_network_row.h"
#include "vn_site_survey_host.h"
#include "window/afxwin.h"

class VnSiteSurveyDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimer = 103;
    static constexpr UINT kPeriodMs = 5000;

    VnSiteSurveyDlg(VnSiteSurveyHost& host, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    virtual void UpdateCurrentConnection();

    // The request left for the caller, read after DoModal.
    int ModifyRequested = 0;
    WcProfile* ModifyProfile = nullptr;
    int ModifyReason = 0;  // 1 security type, 2 wireless mode
    int CreateRequested = 0;
    std::u16string CreateSsid;
    int CreateInfrastructure = 0;

    // The process's sort state, shared by every instance.
    static uint32_t SortKey() { return sort_key_; }
    static bool SortDescending() { return descending_; }
    static void ResetSortState() {
        sort_key_ = 0;
        descending_ = false;
    }
    // The row of a list item (null when none).
    const VnNetworkRow* RowOf(int item) const;
    // The column types after the network name, in their order.
    const std::vector<uint32_t>& ShownColumns() const { return shown_columns_; }
    // The image list's index of an image role (one of the IDI_ ids).
    int ImageOf(UINT icon) const;

private:
    struct ImageRole {
        UINT icon;
        int index;
    };

    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnConnect();
    void OnRefresh();
    void OnListDoubleClick(NMHDR* header, LRESULT* result);
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    void OnListColumnClick(NMHDR* header, LRESULT* result);

    void BuildImageList();
    void InsertColumns();
    void InitialFill();
    void RefreshNetworks();
    void AddRow(const VnNetwork& network, bool seen);
    void UpdateRow(VnNetworkRow& row, const VnNetwork& network);
    // Sets a further column's cell of item `item` from the network.
    void SetCell(int item, size_t column, VnNetworkRow& row, const VnNetwork& network);
    void SetSignalCell(int item, int column, VnNetworkRow& row, const VnNetwork& network);
    int RowImage(const VnNetworkRow& row) const;
    bool IsCurrentConnection(const VnNetworkRow& row) const;
    int FindItem(const VnNetworkRow& row) const;
    void DeleteAllRows();
    void Sort();
    static int CompareItems(LPARAM first, LPARAM second, LPARAM);
    void UpdateConnectButton();
    void ConnectToItem(int item);
    void ReadActiveProfile();

    VnSiteSurveyHost& host_;
    const bool extended_;  // the extended-mode capability, taken at construction
    bool second_capability_ = false;
    WcProfile* active_profile_ = nullptr;
    VnCurrentConnection current_;
    std::vector<uint32_t> shown_columns_;
    std::vector<ImageRole> images_;
    CImageList image_list_;
    CListCtrl list_;
    std::vector<std::unique_ptr<VnNetworkRow>> rows_;  // in insertion order
    UINT_PTR timer_ = 0;

    static uint32_t sort_key_;
    static bool descending_;
    DECLARE_MESSAGE_MAP()
};
