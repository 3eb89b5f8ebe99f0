// VnColorListBox.
#include "vn_color_list_box.h"

#include <algorithm>

int VnColorListBox::AddLine(const CString& text) {
    int index = AddString(text);
    if (index >= 0) {
        SetCurSel(GetCount() - 1);
        // The range is half open, so only the new line is measured and adding stays cheap in a
        // long list.
        WidenExtent(index, index + 1);
        Invalidate();
        // Paints at once, so the line appears even if the caller stays busy and does not return to
        // the message loop.
        UpdateWindow();
    }
    return index;
}

int VnColorListBox::AddColoredLine(const CString& text, COLORREF colour) {
    int index = AddLine(text);
    if (index >= 0) {
        SetItemData(index, colour);
        SetCurSel(GetCount() - 1);
    }
    return index;
}

void VnColorListBox::ResetLines() {
    ResetContent();
    // The extent only ever grows in WidenExtent, so the remembered width has to go with the lines;
    // otherwise shorter new lines would never set an extent again.
    widest_ = 0;
    SetHorizontalExtent(0);
}

void VnColorListBox::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    CDC* dc = GetDC();
    CFont* previous = dc->SelectObject(GetFont());
    TEXTMETRICW metrics{};
    dc->GetTextMetrics(&metrics);
    dc->SelectObject(previous);
    ReleaseDC(dc);
    // Four pixels are added to the font height: a 16-pixel font gives 20-pixel lines.
    measure->itemHeight = static_cast<UINT>(metrics.tmHeight + 4);
}

// Transparent text in the line's colour at the top of the item; no selection highlight and no
// focus rectangle, so a selected line looks like any other.
void VnColorListBox::DrawItem(LPDRAWITEMSTRUCT draw) {
    // Windows passes an item ID of -1 when the box is empty, which the cast makes negative.
    if (static_cast<int>(draw->itemID) < 0) {
        return;
    }
    CDC* dc = CDC::FromHandle(draw->hDC);
    CString text;
    GetText(static_cast<int>(draw->itemID), text);
    COLORREF colour = static_cast<COLORREF>(draw->itemData);
    // Item data of 0 means no colour was given, so black passed as RGB(0, 0, 0) is also drawn in
    // the system's window text colour.
    if (colour == 0) {
        colour = GetSysColor(COLOR_WINDOWTEXT);
    }
    int previous_mode = dc->SetBkMode(TRANSPARENT);
    COLORREF previous_colour = dc->SetTextColor(colour);
    UINT format = DT_SINGLELINE | ((GetStyle() & LBS_USETABSTOPS) != 0 ? DT_EXPANDTABS : 0);
    RECT rect = draw->rcItem;
    // This pass draws nothing; it shrinks rect to the size of the text. The centring in the next
    // call then works within that small rectangle, which leaves the text at the top of the item.
    dc->DrawText(text, &rect, format | DT_CALCRECT);
    dc->DrawText(text, &rect, format | DT_VCENTER);
    dc->SetTextColor(previous_colour);
    dc->SetBkMode(previous_mode);
}

void VnColorListBox::WidenExtent(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, GetCount());
    CDC* dc = GetDC();
    CFont* previous = dc->SelectObject(GetFont());
    TEXTMETRICW metrics{};
    dc->GetTextMetrics(&metrics);
    LONG widest = 0;
    for (int index = first; index < last; ++index) {
        CString text;
        GetText(index, text);
        // One average character width is added as a margin: text 120 pixels wide with an average
        // of 7 needs 127.
        widest = std::max(widest, dc->GetTextExtent(text).cx + metrics.tmAveCharWidth);
    }
    dc->SelectObject(previous);
    ReleaseDC(dc);
    // With widest_ at 150, a line needing 127 changes nothing, and an empty range measures 0 and
    // has no effect either.
    if (widest > widest_) {
        SetHorizontalExtent(static_cast<int>(widest));
        widest_ = widest;
    }
}
