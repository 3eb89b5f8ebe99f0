// The control classes: operations on the controls' records.
#include <algorithm>

#include "window/controls.h"
#include "window/image_list.h"
#include "window/user.h"
#include "window_internal.h"

namespace {

// Carries out the control classes' operations on the KrlWindowRecord behind each control's handle:
// find the record, read or change it, and report a change through krlwin::Changed with its kind.
// List box, combo box and list view keep their rows in the same vector of lines, so shared helpers
// do the inserting, deleting, selecting and item data, and the class methods mostly forward to
// them. Methods look the record up anew rather than keep a pointer, because handlers run by a sent
// message may change the table. A control without a record gets an error value, a default or no
// effect.
KrlWindowRecord* RecordOf(const CWnd* control) {
    return KrlFindWindowRecord(control->m_hWnd);
}

// The null test is part of the rule, so callers pass RecordOf's result unchecked and may
// dereference it after a true answer. The size is cast to int to keep the comparison signed.
bool ValidIndex(const KrlWindowRecord* record, int index) {
    return record != nullptr && index >= 0 && index < static_cast<int>(record->lines.size());
}

// Asks the owner of an owner-draw variable list box for the line's height.
void MeasureLine(KrlWindowRecord* record, int index) {
    if ((record->style & LBS_OWNERDRAWVARIABLE) == 0 || record->parent == nullptr) {
        return;
    }
    KrlListLine& line = record->lines[static_cast<size_t>(index)];
    // The 16 is the height the line gets when the parent leaves the record alone. A line being
    // inserted still has data 0, since SetItemData can only follow, so the parent has to go by the
    // item index.
    MEASUREITEMSTRUCT measure{
        ODT_LISTBOX, static_cast<UINT>(record->id), static_cast<UINT>(index), 0, 16, line.data};
    // Saved before the message goes out: the handler may destroy the list or change its lines,
    // after which `record` and `line` could dangle. Hence the second look-up and index check
    // below.
    HWND list = record->hwnd;
    SendMessageW(record->parent, WM_MEASUREITEM, static_cast<WPARAM>(record->id),
                 reinterpret_cast<LPARAM>(&measure));
    if (KrlWindowRecord* again = KrlFindWindowRecord(list); ValidIndex(again, index)) {
        again->lines[static_cast<size_t>(index)].height = static_cast<int>(measure.itemHeight);
    }
}

// Answers the position the line got. An index below 0 or past the end appends: with 3 lines, both
// -1 and 7 give 3, which is how the AddString methods work. Null text becomes an empty line.
int InsertLine(const CWnd* control, int index, LPCWSTR text) {
    KrlWindowRecord* record = RecordOf(control);
    if (record == nullptr) {
        return LB_ERR;
    }
    int count = static_cast<int>(record->lines.size());
    if (index < 0 || index > count) {
        index = count;
    }
    record->lines.insert(record->lines.begin() + index, KrlListLine(text != nullptr ? text : u""));
    if (record->selection >= index) {
        ++record->selection;
    }
    // The line must already be in the vector to be measured, and measuring comes before the notice
    // so that its receiver finds the height. The record may be stale afterwards and is not used
    // again.
    MeasureLine(record, index);
    krlwin::Changed(control->m_hWnd, KrlWindowChange::Items);
    return index;
}

// Answers the number of lines left, so 0 is a success. A -1 turned into UINT by a caller becomes
// -1 again in the cast and is refused.
int DeleteLine(const CWnd* control, UINT index) {
    KrlWindowRecord* record = RecordOf(control);
    if (!ValidIndex(record, static_cast<int>(index))) {
        return LB_ERR;
    }
    record->lines.erase(record->lines.begin() + index);
    if (record->selection == static_cast<int>(index)) {
        record->selection = -1;
    } else if (record->selection > static_cast<int>(index)) {
        --record->selection;
    }
    krlwin::Changed(control->m_hWnd, KrlWindowChange::Items);
    return static_cast<int>(record->lines.size());
}

void ClearLines(const CWnd* control) {
    if (KrlWindowRecord* record = RecordOf(control)) {
        record->lines.clear();
        // An old index would point past the end of the emptied list.
        record->selection = -1;
        krlwin::Changed(control->m_hWnd, KrlWindowChange::Items);
    }
}

int SelectLine(const CWnd* control, int index) {
    KrlWindowRecord* record = RecordOf(control);
    if (record == nullptr) {
        return LB_ERR;
    }
    // An index out of range also clears the selection, it does not leave the old one standing.
    record->selection = ValidIndex(record, index) ? index : -1;
    krlwin::Changed(control->m_hWnd, KrlWindowChange::Selection);
    // With 3 lines, 1 answers 1, while 5 and -1 both answer -1. LB_ERR is also -1, so the result
    // does not tell a requested clearing from a bad index.
    return index == -1 || record->selection == index ? record->selection : LB_ERR;
}

// A bad index gives LB_ERR converted to an unsigned value, all bits set, which a caller cannot
// tell from a line whose data is really -1.
DWORD_PTR LineData(const CWnd* control, int index) {
    KrlWindowRecord* record = RecordOf(control);
    return ValidIndex(record, index) ? record->lines[static_cast<size_t>(index)].data
                                     : static_cast<DWORD_PTR>(LB_ERR);
}

int SetLineData(const CWnd* control, int index, DWORD_PTR data) {
    KrlWindowRecord* record = RecordOf(control);
    if (!ValidIndex(record, index)) {
        return LB_ERR;
    }
    record->lines[static_cast<size_t>(index)].data = data;
    krlwin::Changed(control->m_hWnd, KrlWindowChange::Items);
    return 0;
}

}  // namespace

int CButton::GetCheck() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->check : 0;
}

// Stores the value as given and touches this button's record only; the other radio buttons of a
// group are not unchecked here.
void CButton::SetCheck(int check) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->check = check;
        krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    }
}

void CEdit::SetSel(int /*start*/, int /*end*/, BOOL /*no_scroll*/) {}

void CEdit::LimitText(int count) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->text_limit = count;
    }
}

// The record holds no selection, so the text is added at the end: "ab" with "cd" gives "abcd". The
// new text goes through SetWindowTextW, the same route as any other change of a window's text.
void CEdit::ReplaceSel(LPCWSTR text) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        std::u16string whole = record->text + (text != nullptr ? text : u"");
        SetWindowTextW(m_hWnd, whole.c_str());
    }
}

int CEdit::GetLineCount() const {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return 0;
    }
    // Counts line feeds, so an empty text is one line, "a\r\nb" is two, and a trailing line feed
    // opens one more. A lone carriage return does not count.
    return 1 + static_cast<int>(std::count(record->text.begin(), record->text.end(), u'\n'));
}

void CEdit::LineScroll(int /*lines*/, int /*chars*/) {
    krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
}

int CListBox::AddString(LPCWSTR text) {
    return InsertLine(this, -1, text);
}
int CListBox::InsertString(int index, LPCWSTR text) {
    return InsertLine(this, index, text);
}
int CListBox::DeleteString(UINT index) {
    return DeleteLine(this, index);
}
void CListBox::ResetContent() {
    ClearLines(this);
}
int CListBox::GetCount() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? static_cast<int>(record->lines.size()) : LB_ERR;
}
// -1 stands both for no selection and for a missing record.
int CListBox::GetCurSel() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->selection : LB_ERR;
}
int CListBox::SetCurSel(int index) {
    return SelectLine(this, index);
}
DWORD_PTR CListBox::GetItemData(int index) const {
    return LineData(this, index);
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return SetLineData(this, index, data);
}
int CListBox::GetText(int index, CString& text) const {
    KrlWindowRecord* record = RecordOf(this);
    // On a bad index the caller's string keeps its old content, unlike CComboBox::GetLBText, which
    // empties it.
    if (!ValidIndex(record, index)) {
        return LB_ERR;
    }
    text = CString(record->lines[static_cast<size_t>(index)].text);
    return text.GetLength();
}
int CListBox::GetTextLen(int index) const {
    KrlWindowRecord* record = RecordOf(this);
    return ValidIndex(record, index)
               ? static_cast<int>(record->lines[static_cast<size_t>(index)].text.size())
               : LB_ERR;
}
void CListBox::SetHorizontalExtent(int extent) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->horizontal_extent = extent;
        krlwin::Changed(m_hWnd, KrlWindowChange::Rect);
    }
}
int CListBox::GetHorizontalExtent() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->horizontal_extent : 0;
}
int CListBox::GetTopIndex() const {
    return 0;
}

int CComboBox::AddString(LPCWSTR text) {
    return InsertLine(this, -1, text);
}
int CComboBox::InsertString(int index, LPCWSTR text) {
    return InsertLine(this, index, text);
}
int CComboBox::DeleteString(UINT index) {
    return DeleteLine(this, index);
}
void CComboBox::ResetContent() {
    ClearLines(this);
}
int CComboBox::GetCount() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? static_cast<int>(record->lines.size()) : CB_ERR;
}
int CComboBox::GetCurSel() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->selection : CB_ERR;
}
int CComboBox::SetCurSel(int index) {
    return SelectLine(this, index);
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return LineData(this, index);
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return SetLineData(this, index, data);
}
void CComboBox::GetLBText(int index, CString& text) const {
    KrlWindowRecord* record = RecordOf(this);
    text = ValidIndex(record, index) ? CString(record->lines[static_cast<size_t>(index)].text)
                                     : CString();
}
int CComboBox::FindStringExact(int start, LPCWSTR text) const {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return CB_ERR;
    }
    int count = static_cast<int>(record->lines.size());
    // The search starts after `start`, wraps round and tries `start` last: with 4 lines and start
    // 2 the order is 3, 0, 1, 2. With an empty list the body never runs, so there is no division
    // by zero.
    for (int step = 1; step <= count; ++step) {
        // Raising start to at least -1 keeps the sum from going below 0, where % would give a
        // negative index.
        int index = (std::max(start, -1) + step) % count;
        if (CString(record->lines[static_cast<size_t>(index)].text).CompareNoCase(text) == 0) {
            return index;
        }
    }
    return CB_ERR;
}

// A stored position is not moved into the new range until the next SetPos. That call uses
// std::clamp, which requires lower <= upper.
void CProgressCtrl::SetRange(short lower, short upper) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->range_min = lower;
        record->range_max = upper;
        krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    }
}
int CProgressCtrl::SetPos(int position) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return 0;
    }
    // Taken before the store because the old position is the answer: in range 0 to 100 at 30,
    // SetPos(150) stores 100 and answers 30.
    int previous = record->position;
    record->position = std::clamp(position, record->range_min, record->range_max);
    krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    return previous;
}
int CProgressCtrl::GetPos() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->position : 0;
}

COLORREF CProgressCtrl::SetBarColor(COLORREF colour) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return CLR_DEFAULT;
    }
    COLORREF previous = record->bar_colour;
    record->bar_colour = colour;
    krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    return previous;
}
COLORREF CProgressCtrl::GetBarColor() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->bar_colour : CLR_DEFAULT;
}

// Only swaps the handle. Neither bitmap is copied or deleted here; the previous one is handed back
// to the caller.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return nullptr;
    }
    auto previous = static_cast<HBITMAP>(record->image);
    record->image = bitmap;
    krlwin::Changed(m_hWnd, KrlWindowChange::Icon);
    return previous;
}
HBITMAP CStatic::GetBitmap() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? static_cast<HBITMAP>(record->image) : nullptr;
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL /*redraw*/) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->range_min = minimum;
        record->range_max = maximum;
        krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    }
}
// Clamps as the progress bar does, so SetRange has to come first when the position lies outside
// the range of 0 to 100 a record starts with.
void CSliderCtrl::SetPos(int position) {
    if (KrlWindowRecord* record = RecordOf(this)) {
        record->position = std::clamp(position, record->range_min, record->range_max);
        krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    }
}
int CSliderCtrl::GetPos() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? record->position : 0;
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int /*format*/, int width) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return -1;
    }
    int count = static_cast<int>(record->column_names.size());
    // Out-of-range positions are moved to the nearest end: with 2 columns, 9 becomes 2 and -1
    // becomes 0. The answer is the position really used.
    column = std::clamp(column, 0, count);
    record->column_names.insert(record->column_names.begin() + column,
                                heading != nullptr ? heading : u"");
    // Names and widths are parallel vectors, so both must change at the same index. A negative
    // width means 100.
    record->column_widths.insert(record->column_widths.begin() + column, width < 0 ? 100 : width);
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return column;
}
BOOL CListCtrl::DeleteColumn(int column) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr || column < 0 ||
        column >= static_cast<int>(record->column_names.size())) {
        return FALSE;
    }
    record->column_names.erase(record->column_names.begin() + column);
    record->column_widths.erase(record->column_widths.begin() + column);
    for (KrlListLine& line : record->lines) {
        if (column == 0) {
            // A row keeps column 0 in `text` and column n in columns[n - 1]. Removing column 0
            // therefore moves the next cell up: "a" with {"b", "c"} becomes "b" with {"c"}. The
            // cell is copied before it is erased.
            line.text = line.columns.empty() ? u"" : line.columns.front();
            if (!line.columns.empty()) {
                line.columns.erase(line.columns.begin());
            }
        } else if (static_cast<size_t>(column - 1) < line.columns.size()) {
            // Column 2 is columns[1]. Rows hold only the cells that were set, so a shorter row has
            // nothing to remove.
            line.columns.erase(line.columns.begin() + (column - 1));
        }
    }
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return TRUE;
}
int CListCtrl::GetColumnCount() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? static_cast<int>(record->column_names.size()) : 0;
}
int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
    int made = InsertLine(this, index, text);
    if (made >= 0) {
        // Looked up afresh, because InsertLine may have sent a message whose handler changed the
        // window table.
        RecordOf(this)->lines[static_cast<size_t>(made)].image = image;
    }
    return made;
}
BOOL CListCtrl::SetItemText(int index, int column, LPCWSTR text) {
    KrlWindowRecord* record = RecordOf(this);
    if (!ValidIndex(record, index) || column < 0) {
        return FALSE;
    }
    KrlListLine& line = record->lines[static_cast<size_t>(index)];
    if (column == 0) {
        line.text = text != nullptr ? text : u"";
    } else {
        if (line.columns.size() < static_cast<size_t>(column)) {
            // Cells are made on demand: setting column 3 of a row without cells creates three, the
            // first two empty. The column is not compared with the number of headings.
            line.columns.resize(static_cast<size_t>(column));
        }
        line.columns[static_cast<size_t>(column - 1)] = text != nullptr ? text : u"";
    }
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return TRUE;
}
CString CListCtrl::GetItemText(int index, int column) const {
    KrlWindowRecord* record = RecordOf(this);
    if (!ValidIndex(record, index) || column < 0) {
        return CString();
    }
    const KrlListLine& line = record->lines[static_cast<size_t>(index)];
    if (column == 0) {
        return CString(line.text);
    }
    // Column n exists when the row has at least n cells, hence <= with n - 1 as the index. A cell
    // never set reads as empty text.
    return static_cast<size_t>(column) <= line.columns.size()
               ? CString(line.columns[static_cast<size_t>(column - 1)])
               : CString();
}
BOOL CListCtrl::DeleteItem(int index) {
    return DeleteLine(this, static_cast<UINT>(index)) != LB_ERR ? TRUE : FALSE;
}
BOOL CListCtrl::DeleteAllItems() {
    ClearLines(this);
    return TRUE;
}
int CListCtrl::GetItemCount() const {
    KrlWindowRecord* record = RecordOf(this);
    return record != nullptr ? static_cast<int>(record->lines.size()) : 0;
}
BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    return SetLineData(this, index, data) != LB_ERR ? TRUE : FALSE;
}
DWORD_PTR CListCtrl::GetItemData(int index) const {
    KrlWindowRecord* record = RecordOf(this);
    // A bad index gives 0 here, not the all-bits-set value that the list box and combo box answer.
    return ValidIndex(record, index) ? record->lines[static_cast<size_t>(index)].data : 0;
}
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < static_cast<int>(record->lines.size()); ++i) {
        if (index == -1 || i == index) {
            UINT& current = record->lines[static_cast<size_t>(i)].state;
            // Only bits in the mask change: current 3, state 0 and mask 2 give 1. Selecting one
            // row does not deselect the others; that takes a call of its own, for instance with
            // index -1, which stands for all rows.
            current = (current & ~mask) | (state & mask);
        }
    }
    krlwin::Changed(m_hWnd, KrlWindowChange::Selection);
    // Index -1 succeeds even on an empty list; any other index outside the list changes no row and
    // answers FALSE.
    return index == -1 || ValidIndex(record, index) ? TRUE : FALSE;
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
    KrlWindowRecord* record = RecordOf(this);
    return ValidIndex(record, index) ? record->lines[static_cast<size_t>(index)].state & mask : 0;
}
int CListCtrl::GetNextItem(int start, UINT flags) const {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return -1;
    }
    // Begins after `start`, so passing -1 first and then each answer visits the matching rows in
    // order until -1 comes back. Without LVNI_SELECTED in the flags, the next row is taken
    // whatever its state.
    for (int i = std::max(start + 1, 0); i < static_cast<int>(record->lines.size()); ++i) {
        if ((flags & LVNI_SELECTED) == 0 ||
            (record->lines[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0) {
            return i;
        }
    }
    return -1;
}
BOOL CListCtrl::SetItemImage(int index, int image) {
    KrlWindowRecord* record = RecordOf(this);
    if (!ValidIndex(record, index)) {
        return FALSE;
    }
    record->lines[static_cast<size_t>(index)].image = image;
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return TRUE;
}
int CListCtrl::GetItemImage(int index) const {
    KrlWindowRecord* record = RecordOf(this);
    return ValidIndex(record, index) ? record->lines[static_cast<size_t>(index)].image : -1;
}
CImageList* CListCtrl::SetImageList(CImageList* images, int /*kind*/) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr) {
        return nullptr;
    }
    auto* previous = static_cast<CImageList*>(record->image_list);
    // The record keeps only the pointer, so the image list must live as long as the control uses
    // it. There is one slot whatever the kind, and the previous list goes back to the caller
    // undeleted.
    record->image_list = images;
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return previous;
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sort_data) {
    KrlWindowRecord* record = RecordOf(this);
    if (record == nullptr || compare == nullptr) {
        return FALSE;
    }
    // The callback sees only the rows' item data, never text or positions, so SetItemData has to
    // come before sorting. It must order consistently and leave the list alone while the sort
    // runs. Equal rows keep their order, and state, image and cells move with their row.
    std::stable_sort(record->lines.begin(), record->lines.end(),
                     [&](const KrlListLine& a, const KrlListLine& b) {
                         return compare(static_cast<LPARAM>(a.data), static_cast<LPARAM>(b.data),
                                        static_cast<LPARAM>(sort_data)) < 0;
                     });
    krlwin::Changed(m_hWnd, KrlWindowChange::Items);
    return TRUE;
}
BOOL CListCtrl::EnsureVisible(int index, BOOL /*partial*/) {
    return ValidIndex(RecordOf(this), index) ? TRUE : FALSE;
}
