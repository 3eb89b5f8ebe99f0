/*
 * Widens the labels and buttons of the common file dialog so that their texts fit. When the dialog
 * opens, FitControls finds six controls by id, measures the texts and works out new rectangles.
 * The name edit and type list give up the space: their left edges move for the labels, their right
 * edges for the buttons. Windows are moved only at the end, and only if something was too narrow.
 */
#include "vn_intl_file_dialog.h"

#include <algorithm>
#include <array>

#include "window/dc.h"

namespace {

// The common dialog's controls: file-name label, file-name edit (or its combined box), OK,
// file-type label, type list, Cancel.
enum Control {
    kNameLabel,
    kNameEdit,
    kOk,
    kTypeLabel,
    kTypeList,
    kCancel,
    kControls
};

// The width the text of `control` takes, lines broken only at line breaks.
int TextWidth(CDC* dc, CWnd* control) {
    CString text;
    control->GetWindowText(text);
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT only measures: it draws nothing and extends the rectangle to the text's size in
    // the font selected into `dc`.
    dc->DrawText(text, &rect, DT_CALCRECT);
    return rect.right - rect.left;
}

}  // namespace

void CIntlFileDialog::FitControls(CWnd* common_dialog) {
    if (common_dialog == nullptr) {
        return;
    }
    std::array<CWnd*, kControls> controls{};
    // In the order of the Control enumeration, which indexes all the arrays here.
    const int ids[kControls] = {1090, 1152, IDOK, 1089, 1136, IDCANCEL};
    for (int i = 0; i < kControls; ++i) {
        controls[i] = common_dialog->GetDlgItem(ids[i]);
    }
    if (controls[kNameEdit] == nullptr) {
        controls[kNameEdit] = common_dialog->GetDlgItem(1148);
    }
    // With any control absent the layout is left alone, since the others are placed relative to
    // it.
    if (std::find(controls.begin(), controls.end(), nullptr) != controls.end()) {
        return;
    }
    std::array<RECT, kControls> rects{};
    for (int i = 0; i < kControls; ++i) {
        controls[i]->GetWindowRect(&rects[i]);  // child windows: the parent's client pixels
    }

    CDC* dc = controls[kNameLabel]->GetDC();
    CFont* previous = dc->SelectObject(controls[kNameLabel]->GetFont());
    bool changed = false;
    int labels = std::max(TextWidth(dc, controls[kNameLabel]), TextWidth(dc, controls[kTypeLabel]));
    // With the label from 10 to 60 and a longest text of 70, this is 10 + 70 - 60 + 8 = 28: the
    // labels then end at 88, 8 past the text. Zero or less means they already fit.
    int grow = rects[kNameLabel].left + labels - rects[kNameLabel].right + 8;
    if (grow > 0) {
        rects[kNameLabel].right += grow;
        rects[kTypeLabel].right += grow;
        rects[kNameEdit].left += grow;
        rects[kTypeList].left += grow;
        changed = true;
    }
    int buttons = std::max(TextWidth(dc, controls[kOk]), TextWidth(dc, controls[kCancel]));
    int shrink = rects[kOk].left + buttons - rects[kOk].right + 12;
    if (shrink > 0) {
        // The right edge stays put. With OK from 300 to 350 and a text of 60, `shrink` is 22 and
        // the left edge becomes 278, the same shift Cancel gets.
        rects[kOk].left = rects[kOk].right - buttons - 12;
        rects[kCancel].left -= shrink;
        rects[kNameEdit].right -= shrink;
        rects[kTypeList].right -= shrink;
        changed = true;
    }
    // The label's font must leave the device context before it is released.
    dc->SelectObject(previous);
    controls[kNameLabel]->ReleaseDC(dc);
    if (changed) {
        for (int i = 0; i < kControls; ++i) {
            controls[i]->MoveWindow(rects[i].left, rects[i].top, rects[i].right - rects[i].left,
                                    rects[i].bottom - rects[i].top, TRUE);
        }
    }
}

BOOL CIntlFileDialog::OnInitDialog() {
    // This object's window is a child of the common dialog, so the controls to fit belong to its
    // parent.
    FitControls(GetParent());
    return CFileDialog::OnInitDialog();
}
