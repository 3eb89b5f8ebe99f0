// VnColorListBox: an owner-drawn list box whose lines each carry their text colour as item data
// (0 is the window-text colour) and whose horizontal extent follows its widest line. The
// network-managed test writes its results into one. User-interface thread only.
#pragma once

#include "window/afxwin.h"

class VnColorListBox : public CListBox {
public:
    // Adds a line of the window-text colour, selects the last line, widens the extent; the new
    // line's index, negative on failure.
    int AddLine(const CString& text);
    // AddLine, then the line's colour (when the index is not negative); selects the last line.
    int AddColoredLine(const CString& text, COLORREF colour);
    // Removes every line; the widest extent and the list box's horizontal extent become 0.
    void ResetLines();

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

private:
    // Widens the horizontal extent for lines [first, last); it never shrinks here.
    void WidenExtent(int first, int last);

    LONG widest_ = 0;  // the widest extent set so far, in pixels
};
