/*
 * Lets the user choose and order profiles in a dialog with two lists, the ordered names and the
 * remaining ones. The buttons change order_, which starts as a copy of the list passed in, and
 * Fill then rebuilds both lists from it. The code relies on a row of the ordered list being an
 * index into order_. Only OnOK writes the result to ordered_, so cancelling drops the changes.
 */
#include <algorithm>

#include "guicore/profile_dialogs.h"
#include "guicore_module.h"
#include "guicore_resources.h"

using namespace guicore;

WgDialog::WgDialog(UINT template_id, CWnd* parent) : CDialog(template_id, parent) {
    SetTemplateModule(Module());
}

BEGIN_MESSAGE_MAP(WgOrderProfilesDlg, WgDialog)
ON_BN_CLICKED(IDC_MOVE_UP, &WgOrderProfilesDlg::OnUp)
ON_BN_CLICKED(IDC_MOVE_DOWN, &WgOrderProfilesDlg::OnDown)
ON_BN_CLICKED(IDC_ADD, &WgOrderProfilesDlg::OnAdd)
ON_BN_CLICKED(IDC_REMOVE, &WgOrderProfilesDlg::OnRemove)
END_MESSAGE_MAP()

WgOrderProfilesDlg::WgOrderProfilesDlg(const std::vector<std::u16string>& all,
                                       std::vector<std::u16string>& ordered, CWnd* parent)
    : WgDialog(IDD_ORDER_PROFILES, parent), all_(all), ordered_(ordered), order_(ordered) {}

void WgOrderProfilesDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_ORDER_LIST, order_list_);
    DDX_Control(exchange, IDC_OTHER_LIST, other_list_);
}

BOOL WgOrderProfilesDlg::OnInitDialog() {
    // Comes first because it runs the data exchange that binds the two lists Fill uses.
    WgDialog::OnInitDialog();
    Fill(order_.empty() ? -1 : 0);
    return TRUE;
}

// Both lists from the order; `selected` is the ordered row to select.
void WgOrderProfilesDlg::Fill(int selected) {
    order_list_.ResetContent();
    for (const std::u16string& name : order_) {
        order_list_.AddString(name.c_str());
    }
    order_list_.SetCurSel(selected);
    other_list_.ResetContent();
    for (const std::u16string& name : all_) {
        // Names already in the order are left out, so a name cannot be added a second time.
        if (std::find(order_.begin(), order_.end(), name) == order_.end()) {
            other_list_.AddString(name.c_str());
        }
    }
}

void WgOrderProfilesDlg::Move(int from, int to) {
    const int count = static_cast<int>(order_.size());
    // Stops moves past either end: OnUp on the first row asks for 0 to -1. With nothing selected
    // OnDown asks for -1 to 0, which stops here too.
    if (from < 0 || from >= count || to < 0 || to >= count) {
        return;
    }
    std::swap(order_[static_cast<size_t>(from)], order_[static_cast<size_t>(to)]);
    Fill(to);
}

void WgOrderProfilesDlg::OnUp() {
    Move(order_list_.GetCurSel(), order_list_.GetCurSel() - 1);
}

void WgOrderProfilesDlg::OnDown() {
    Move(order_list_.GetCurSel(), order_list_.GetCurSel() + 1);
}

void WgOrderProfilesDlg::OnAdd() {
    CString name;
    if (other_list_.GetCurSel() < 0 || other_list_.GetText(other_list_.GetCurSel(), name) < 0) {
        return;
    }
    order_.push_back(name.str());
    Fill(static_cast<int>(order_.size()) - 1);
}

void WgOrderProfilesDlg::OnRemove() {
    const int row = order_list_.GetCurSel();
    if (row < 0 || row >= static_cast<int>(order_.size())) {
        return;
    }
    order_.erase(order_.begin() + row);
    // Selects the row that moved up into the gap, or the new last row if the last was removed.
    // Removing the only row gives -1, no selection.
    Fill(std::min(row, static_cast<int>(order_.size()) - 1));
}

void WgOrderProfilesDlg::OnOK() {
    ordered_ = order_;
    WgDialog::OnOK();
}
