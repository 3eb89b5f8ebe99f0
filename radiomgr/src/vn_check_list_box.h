// VnCheckListBox: an owner-drawn list box whose lines each carry a tick, drawn before the text as
// "[x] " or "[ ] ". The parent toggles a line's tick when the user double-clicks it (the list
// box's LBN_DBLCLK). User-interface thread only.
#pragma once

#include <vector>

#include "vn_color_list_box.h"

class VnCheckListBox : public VnColorListBox {
public:
    // Adds a line with its tick; the line's index, negative on failure.
    int AddCheckedLine(const CString& text, int check);
    int GetCheck(int index) const;
    void SetCheck(int index, int check);
    void ToggleCheck(int index) { SetCheck(index, GetCheck(index) ? 0 : 1); }
    void ResetLines();

    void DrawItem(LPDRAWITEMSTRUCT draw) override;

private:
    std::vector<int> checks_;  // one per line
};
