// CDC: text drawing with the Windows DrawText rules the package uses.
#include <algorithm>

#include "window/dc.h"

// Draws and measures text on an IKrlDrawSurface that is passed around as an HDC. The object holds
// a borrowed surface, a selected font and the colour state, and DrawText hands all of these to the
// surface with each line. Setters return the previous value so that a caller can restore it.
// Without a surface, measuring and drawing yield zero or do nothing. FromHandle reuses one wrapper
// per thread, so a later call on that thread rebinds the earlier pointer and resets its state.
CDC* CDC::FromHandle(HDC dc) {
    thread_local CDC wrapper;
    wrapper = CDC(static_cast<IKrlDrawSurface*>(dc));
    return &wrapper;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    COLORREF previous = text_colour_;
    text_colour_ = colour;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    COLORREF previous = bk_colour_;
    bk_colour_ = colour;
    return previous;
}

int CDC::SetBkMode(int mode) {
    int previous = bk_mode_;
    bk_mode_ = mode;
    return previous;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = font_;
    font_ = font;
    return previous;
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* metrics) const {
    if (surface_ == nullptr) {
        return FALSE;
    }
    *metrics = surface_->Metrics(font_ != nullptr ? font_->m_hObject : nullptr);
    return TRUE;
}

SIZE CDC::GetTextExtent(const CString& text) const {
    return surface_ != nullptr
               ? surface_->TextExtent(font_ != nullptr ? font_->m_hObject : nullptr, text.str())
               : SIZE{0, 0};
}

SIZE CDC::GetTabbedTextExtent(const CString& text) const {
    return GetTextExtent(CString(Expand(text.str())));
}

// Tabs to the next multiple of 8 average character widths, as spaces of the same width.
std::u16string CDC::Expand(std::u16string_view text) const {
    // Zeroed first, because GetTextMetrics leaves it untouched when there is no surface; the
    // minimum of 1 below then keeps the division by stop valid.
    TEXTMETRICW metrics{};
    GetTextMetrics(&metrics);
    SIZE space = surface_ != nullptr
                     ? surface_->TextExtent(font_ != nullptr ? font_->m_hObject : nullptr, u" ")
                     : SIZE{1, 0};
    int stop = std::max<LONG>(1, metrics.tmAveCharWidth * 8);
    std::u16string expanded;
    for (char16_t unit : text) {
        if (unit != u'\t') {
            expanded += unit;
            continue;
        }
        int width =
            surface_ != nullptr
                ? surface_->TextExtent(font_ != nullptr ? font_->m_hObject : nullptr, expanded).cx
                : 0;
        // With a stop of 56 and text 14 wide, the target is (14 / 56 + 1) * 56 = 56. Text already
        // at 56 moves on to 112, so a tab adds at least one space.
        int target = (width / stop + 1) * stop;
        do {
            expanded += u' ';
            // Counting a zero-width space as 1 makes sure the loop ends.
            width += std::max<LONG>(1, space.cx);
        } while (width < target);
    }
    return expanded;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    if (surface_ == nullptr || rect == nullptr) {
        return 0;
    }
    HFONT font = font_ != nullptr ? font_->m_hObject : nullptr;
    std::u16string line = (format & DT_EXPANDTABS) != 0 ? Expand(text.str()) : text.str();
    if ((format & DT_SINGLELINE) != 0) {
        std::replace(line.begin(), line.end(), u'\n', u' ');
    }
    SIZE extent = surface_->TextExtent(font, line);
    // Measuring keeps left and top, moves right and bottom, and returns before anything is drawn.
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + extent.cx;
        rect->bottom = rect->top + extent.cy;
        return extent.cy;
    }
    int y = rect->top;
    if ((format & DT_VCENTER) != 0 && (format & DT_SINGLELINE) != 0) {
        y = rect->top + (rect->bottom - rect->top - extent.cy) / 2;
    }
    surface_->DrawTextLine(font, line, rect->left, y, *rect, text_colour_, bk_mode_ == OPAQUE,
                           bk_colour_);
    return extent.cy;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
    if (surface_ != nullptr && rect != nullptr) {
        surface_->FillRect(*rect, colour);
    }
}
