// VnScanColumnsDlg: the modal dialog "Configure Scan List Columns" (dialog 182), in which the user
// moves column types between the available and the selected list and orders the selected ones.
// OK saves both lists; Cancel saves nothing. User-interface thread only.
#pragma once

#include "vn_scan_columns.h"
#include "window/afxwin.h"

class VnScanColumnsDlg : public CDialog {
public:
    explicit VnScanColumnsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    const VnColumnList& Available() const { return available_; }
    const VnColumnList& Selected() const { return selected_; }

private:
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnAvailableChange();
    void OnSelectedChange();
    BOOL OnHelpInfo(HELPINFO* info);

    // Refills a box from its list, keeping the selected entry (by its text, else its index).
    void Fill(CListBox& box, const VnColumnList& list);
    void FillBoth();
    void UpdateAdd();
    void UpdateRemoveUpDown();
    // Moves the selected entry of the selected list by `step` (-1 up, +1 down).
    void Move(int step);

    VnColumnList available_;
    VnColumnList selected_;
    CListBox available_box_;
    CListBox selected_box_;
    DECLARE_MESSAGE_MAP()
};
