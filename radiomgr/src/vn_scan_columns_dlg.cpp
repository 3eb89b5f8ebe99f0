// VnScanColumnsDlg.
#include "vn_scan_columns_dlg.h"

#include <algorithm>

#include "scan_columns_ids.h"
#include "vn_dialog_support.h"

namespace {

// Edits the two column lists in memory, shows each in a list box, and stores them when the user
// presses OK. An edit changes available_ and selected_ first; both boxes are then refilled from
// them and the buttons are set again from the boxes' contents and selections. A box leaves out
// types that have no name, so a box index is not a list index: ListPosition converts it, and each
// entry's item data carries its type.
constexpr VnTextTableEntry kTexts[] = {
    {kVnTextTableCaption, IDS_SCAN_COLUMNS_CAPTION},
    {IDC_AVAILABLE_GROUP, IDS_AVAILABLE_COLUMNS},
    {IDC_SELECTED_GROUP, IDS_SELECTED_COLUMNS},
    {IDC_COLUMN_ADD, IDS_COLUMN_ADD},
    {IDC_COLUMN_UP, IDS_COLUMN_UP},
    {IDC_COLUMN_DOWN, IDS_COLUMN_DOWN},
    {IDC_COLUMN_REMOVE, IDS_COLUMN_REMOVE},
    {IDOK, 1},
    {IDCANCEL, 2},
    {0, 0},
};

// Control ids and help ids alternate, and a pair of zeros ends the table.
constexpr DWORD kHelp[] = {
    IDC_AVAILABLE_GROUP,
    0x60600,
    IDC_AVAILABLE_COLUMNS,
    0x60600,
    IDC_SELECTED_GROUP,
    0x60601,
    IDC_SELECTED_COLUMNS,
    0x60601,
    IDC_COLUMN_ADD,
    0x60602,
    IDC_COLUMN_UP,
    0x60605,
    IDC_COLUMN_DOWN,
    0x60604,
    IDC_COLUMN_REMOVE,
    0x60603,
    0,
    0,
};

// Whether `box` has an entry of exactly `text`, without regard to case.
bool HasText(const CListBox& box, const CString& text) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CString entry;
        box.GetText(i, entry);
        if (entry.CompareNoCase(text) == 0) {
            return true;
        }
    }
    return false;
}

CString SelectedText(const CListBox& box) {
    CString text;
    // GetCurSel gives a negative index when nothing is selected, and the result is then the empty
    // text.
    if (box.GetCurSel() >= 0) {
        box.GetText(box.GetCurSel(), text);
    }
    return text;
}

// The position in `list` of a box's entry: the box shows only the catalogue's types, so an unknown
// number in the list shifts the positions after it.
size_t ListPosition(const VnColumnList& list, int box_index) {
    int shown = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        // For the list {1, 99, 7} and box index 1, shown goes 0, 0, 1, because 99 has no name, and
        // the result is position 2.
        shown += ScanColumnNameId(list[i]) != 0 ? 1 : 0;
        if (shown == box_index) {
            return i;
        }
    }
    return list.size();
}

}  // namespace

BEGIN_MESSAGE_MAP(VnScanColumnsDlg, CDialog)
ON_BN_CLICKED(IDC_COLUMN_ADD, &VnScanColumnsDlg::OnAdd)
ON_BN_CLICKED(IDC_COLUMN_REMOVE, &VnScanColumnsDlg::OnRemove)
ON_BN_CLICKED(IDC_COLUMN_UP, &VnScanColumnsDlg::OnUp)
ON_BN_CLICKED(IDC_COLUMN_DOWN, &VnScanColumnsDlg::OnDown)
ON_LBN_SELCHANGE(IDC_AVAILABLE_COLUMNS, &VnScanColumnsDlg::OnAvailableChange)
ON_LBN_SELCHANGE(IDC_SELECTED_COLUMNS, &VnScanColumnsDlg::OnSelectedChange)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

VnScanColumnsDlg::VnScanColumnsDlg(CWnd* parent)
    : CDialog(IDD_SCAN_COLUMNS, parent),
      available_(DefaultAvailableColumns()),
      selected_(DefaultSelectedColumns()) {}

BOOL VnScanColumnsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The boxes must be attached to their controls before FillBoth, which reaches the controls
    // through these two members.
    available_box_.SubclassDlgItem(IDC_AVAILABLE_COLUMNS, this);
    selected_box_.SubclassDlgItem(IDC_SELECTED_COLUMNS, this);
    VnSetDialogItemTexts(this, kTexts);
    // The constructor has put the defaults into both lists, so a value that is not stored leaves
    // its default in place.
    LoadScanColumns(available_, selected_);
    FillBoth();
    for (CListBox* box : {&available_box_, &selected_box_}) {
        if (box->GetCount() > 0) {
            box->SetCurSel(0);
        }
    }
    // Selecting an entry from code sends no selection-change notification, so the button states
    // are set here directly.
    UpdateAdd();
    UpdateRemoveUpDown();
    return TRUE;
}

void VnScanColumnsDlg::OnOK() {
    SaveScanColumns(available_, selected_);
    CDialog::OnOK();
}

void VnScanColumnsDlg::Fill(CListBox& box, const VnColumnList& list) {
    // The selection is read before ResetContent discards it. With nothing selected the index
    // becomes 0, so a box filled for the first time selects its first entry.
    const int remembered_index = std::max(box.GetCurSel(), 0);
    const CString remembered_text = SelectedText(box);
    box.ResetContent();
    for (uint32_t type : list) {
        CString name;
        if (ScanColumnNameId(type) != 0 && name.LoadString(ScanColumnNameId(type))) {
            // The type goes with the entry, so OnAdd and OnRemove can read it back without looking
            // it up by name.
            box.SetItemData(box.AddString(name), type);
        }
    }
    if (box.GetCount() == 0) {
        return;
    }
    int by_text = -1;
    // Searching by text first lets the selection follow an entry that Move has shifted to another
    // index.
    for (int i = 0; !remembered_text.IsEmpty() && i < box.GetCount() && by_text < 0; ++i) {
        CString entry;
        box.GetText(i, entry);
        by_text = entry == remembered_text ? i : -1;
    }
    // When the selected entry has left the box, its index is reused within the new bounds:
    // removing the last of 6 entries gives min(5, 4) = 4.
    box.SetCurSel(by_text >= 0 ? by_text : std::min(remembered_index, box.GetCount() - 1));
}

void VnScanColumnsDlg::FillBoth() {
    Fill(available_box_, available_);
    Fill(selected_box_, selected_);
}

void VnScanColumnsDlg::UpdateAdd() {
    const CString text = SelectedText(available_box_);
    // Add stays disabled while the other box already shows the same name, which keeps a column
    // from being selected twice.
    GetDlgItem(IDC_COLUMN_ADD)
        ->EnableWindow(available_box_.GetCurSel() >= 0 && !HasText(selected_box_, text));
}

void VnScanColumnsDlg::UpdateRemoveUpDown() {
    const int index = selected_box_.GetCurSel();
    const bool chosen = index >= 0;
    GetDlgItem(IDC_COLUMN_REMOVE)
        ->EnableWindow(chosen && !HasText(available_box_, SelectedText(selected_box_)));
    GetDlgItem(IDC_COLUMN_UP)->EnableWindow(chosen && index > 0);
    GetDlgItem(IDC_COLUMN_DOWN)->EnableWindow(chosen && index < selected_box_.GetCount() - 1);
}

// Add and Remove move the chosen entry's type to the end of the other list.
void VnScanColumnsDlg::OnAdd() {
    const int index = available_box_.GetCurSel();
    if (index < 0) {
        return;
    }
    // The type and the list position are both taken before FillBoth rebuilds the boxes. With {7}
    // available and {1, 8, 2} selected, Add leaves {} and {1, 8, 2, 7}.
    selected_.push_back(static_cast<uint32_t>(available_box_.GetItemData(index)));
    available_.erase(available_.begin() + static_cast<long>(ListPosition(available_, index)));
    FillBoth();
    UpdateAdd();
    UpdateRemoveUpDown();
}

void VnScanColumnsDlg::OnRemove() {
    const int index = selected_box_.GetCurSel();
    if (index < 0) {
        return;
    }
    available_.push_back(static_cast<uint32_t>(selected_box_.GetItemData(index)));
    selected_.erase(selected_.begin() + static_cast<long>(ListPosition(selected_, index)));
    FillBoth();
    UpdateAdd();
    UpdateRemoveUpDown();
}

void VnScanColumnsDlg::Move(int step) {
    const int index = selected_box_.GetCurSel();
    const int other = index + step;
    // The index needs its own test: with no selection it is -1, and a step of +1 would make the
    // other index a valid 0.
    if (index < 0 || other < 0 || other >= selected_box_.GetCount()) {
        return;
    }
    // Both positions are converted separately, so an unnamed type between them keeps its place:
    // moving 2 up in {1, 99, 2} gives {2, 99, 1}.
    std::swap(selected_[ListPosition(selected_, index)], selected_[ListPosition(selected_, other)]);
    FillBoth();
    // Add needs no update, since a reordering changes neither which names the boxes hold nor the
    // available selection.
    UpdateRemoveUpDown();
}

void VnScanColumnsDlg::OnUp() {
    Move(-1);
}

void VnScanColumnsDlg::OnDown() {
    Move(+1);
}

void VnScanColumnsDlg::OnAvailableChange() {
    UpdateAdd();
}

void VnScanColumnsDlg::OnSelectedChange() {
    UpdateRemoveUpDown();
}

BOOL VnScanColumnsDlg::OnHelpInfo(HELPINFO* info) {
    return VnShowControlHelp(info, kHelp);
}
