// VnConfigurationPage: the main sheet's "Profile Management" page. It lists the client library's
// profiles with the active one marked, shows the selected one's details, enables its commands by
// the adapter's state and the administrator's policies, and runs the profile commands (create,
// edit, remove, activate, import, export, scan, order; vn_configuration_page_commands.cpp).
// User-interface thread only.
#pragma once

#include <string>

#include "guicore/profile_dialogs.h"
#include "vn_app_prop_page.h"
#include "vn_page_context.h"
#include "window/afxwin.h"

class VnConfigurationPage : public VnAppPropPage {
public:
    // The store holds at most this many profiles for the page.
    static constexpr int kMaxProfiles = 16;

    explicit VnConfigurationPage(VnPageContext& context);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    // Rebuilds the list and selects the active profile; nothing before the page is initialised.
    void RefreshPage();
    // The sheet's timer: rebuilds the list when the store's count changed, follows the
    // zero-configuration service and the active profile.
    void PeriodicRefresh() override;
    // Edits a profile in the profile editor (start page 0, or 1 or 2 for the check that failed);
    // before the page is initialised the request is kept and run then.
    void EditProfile(WcProfile* profile, int start_page);
    // Creates a profile through the editor; with an SSID (a network chosen from the scan) the
    // profile is for that network and is activated when Auto Select is off.
    void CreateNewProfile(const std::u16string& ssid, uint32_t network_type);
    // TRUE when the store is full (after showing why).
    BOOL CheckProfileLimit();
    void FillVirtualAdapter(WgVirtualAdapter* record);

    void UpdateActiveProfile();
    // 1 when the list should be rebuilt (the store's count differs from the rows), else 0.
    int UpdateButtons();
    void RefillProfileList();
    int AddProfileRow(WcProfile* profile);
    void ShowProfileDetails();
    void UpdateAutoSelect();
    void RevealSelection();

    // The profile editor while this page shows one, else null.
    WgConfigPropSheet* OpenEditor() const { return editor_; }

private:
    void OnNew();
    void OnModify();
    void OnRemove();
    void OnActivate();
    void OnImport();
    void OnExport();
    void OnScan();
    void OnOrder();
    void OnAutoSelect();
    void OnDisableOnLanClicked();
    void OnListDoubleClick(NMHDR* header, LRESULT* result);
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);

    // Runs the editor on `data` (its result copied back after OK); the editor's answer.
    INT_PTR RunEditor(WcProfileData* data, int in_order, int start_page);
    // The message for a failed store of a profile.
    void ShowStoreFailure(WcStatus status);
    void SelectRow(int row);
    int SelectedRow() const;
    CString SelectedName() const;
    int ImageFor(bool active, uint32_t network_type) const;
    bool ZeroConfigEnabled() const;
    bool IsChecked(int id) const;
    void Enable(int id, bool enable);
    int ShowMessage(UINT string, UINT type = MB_OK);
    void Trace(const std::u16string& line) { context_.TraceLine(line); }

    VnPageContext& context_;
    CListCtrl list_;
    CImageList images_;
    int image_index_[7] = {};

    bool initialised_ = false;
    bool refreshing_ = false;
    bool zero_config_ = false;
    bool extended_ = false;  // the adapter names up to three SSIDs
    bool active_type9_ = false;
    struct DeferredEdit {
        bool pending = false;
        WcProfile* profile = nullptr;
        int start_page = 0;
    } deferred_;
    WgConfigPropSheet* editor_ = nullptr;

    DECLARE_MESSAGE_MAP()
};
