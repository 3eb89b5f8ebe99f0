// Control classes over the layer's control records. Each notifies its parent as the Windows
// control does (WM_COMMAND with BN_CLICKED, LBN_SELCHANGE, CBN_SELCHANGE, EN_CHANGE; WM_NOTIFY
// for list views) when the user acts; calls from code do not notify, as on Windows.
#pragma once

#include <vector>

#include "window/cwnd.h"
#include "window/dc.h"

class CImageList;

// The default colour of a progress bar (the system's highlight).
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// A static control; with a bitmap it is a picture, drawn by the layer in place of its text.
class CStatic : public CWnd {
public:
    // The control keeps the handle (the caller still owns it); answers the previous one.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CEdit : public CWnd {
public:
    void SetSel(int start, int end, BOOL no_scroll = FALSE);
    void LimitText(int count);
    void ReplaceSel(LPCWSTR text);
    int GetLineCount() const;
    void LineScroll(int lines, int chars = 0);
};

class CListBox : public CWnd {
public:
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    void SetHorizontalExtent(int extent);
    int GetHorizontalExtent() const;
    int GetTopIndex() const;
};

class CComboBox : public CWnd {
public:
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void GetLBText(int index, CString& text) const;
    int FindStringExact(int start, LPCWSTR text) const;
};
constexpr int CB_ERR = -1;

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    int SetPos(int position);
    int GetPos() const;
    // The bar's colour, drawn by the layer on every back end (CLR_DEFAULT: the system's
    // highlight); answers the previous colour.
    COLORREF SetBarColor(COLORREF colour);
    COLORREF GetBarColor() const;
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetPos(int position);
    int GetPos() const;
};

// List view in report mode: columns, rows of texts, item data, one image per row, selection.
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVSIL_SMALL = 1;
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
// Compares two items by their item data: negative, 0 or positive.
using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sort_data);
class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, LPCWSTR heading, int format = 0, int width = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    int InsertItem(int index, LPCWSTR text, int image = -1);
    BOOL SetItemText(int index, int column, LPCWSTR text);
    CString GetItemText(int index, int column) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    int GetNextItem(int start, UINT flags) const;
    BOOL SetItemImage(int index, int image);
    int GetItemImage(int index) const;
    CImageList* SetImageList(CImageList* images, int kind);
    BOOL EnsureVisible(int index, BOOL partial);
    // Orders the items by `compare`; items that compare equal keep their order.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR sort_data);
};
