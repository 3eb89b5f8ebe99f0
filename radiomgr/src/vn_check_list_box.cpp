/*
 * Keeps a tick for each line in checks_, parallel to the list box's own strings, and draws it as a
 * text prefix. AddCheckedLine and ResetLines change both together, because DrawItem finds a line's
 * tick by its index alone. An index without a tick reads as unticked, and setting it does nothing.
 */
#include "vn_check_list_box.h"

#include <algorithm>

int VnCheckListBox::AddCheckedLine(const CString& text, int check) {
    const int index = AddString(text);
    if (index >= 0) {
        // The tick goes in at the index the box chose: a line placed at 0 before three others
        // moves their ticks to 1, 2 and 3.
        checks_.insert(checks_.begin() + std::min<size_t>(index, checks_.size()), check);
    }
    return index;
}

int VnCheckListBox::GetCheck(int index) const {
    return index >= 0 && static_cast<size_t>(index) < checks_.size() ? checks_[index] : 0;
}

void VnCheckListBox::SetCheck(int index, int check) {
    if (index >= 0 && static_cast<size_t>(index) < checks_.size()) {
        checks_[index] = check;
        Invalidate();
    }
}

void VnCheckListBox::ResetLines() {
    VnColorListBox::ResetLines();
    checks_.clear();
}

void VnCheckListBox::DrawItem(LPDRAWITEMSTRUCT draw) {
    const int line = static_cast<int>(draw->itemID);
    if (line < 0) {
        return;
    }
    CDC* dc = CDC::FromHandle(draw->hDC);
    CString text;
    GetText(line, text);
    text = CString(GetCheck(line) ? u"[x] " : u"[ ] ") + text;
    const int previous_mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF previous_colour = dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    RECT rect = draw->rcItem;
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER);
    dc->SetTextColor(previous_colour);
    dc->SetBkMode(previous_mode);
}
