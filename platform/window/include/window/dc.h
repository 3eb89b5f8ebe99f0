// Drawing: CDC over a back end's surface, and fonts.
#pragma once

#include <string_view>

#include "window/cstring.h"
#include "window/types.h"

// What a back end draws on; its HDC is a pointer to this.
class IKrlDrawSurface {
public:
    virtual ~IKrlDrawSurface() = default;
    virtual TEXTMETRICW Metrics(HFONT font) = 0;
    // Width and height of one line of text (tabs already expanded by the caller).
    virtual SIZE TextExtent(HFONT font, std::u16string_view text) = 0;
    // Draws a line at (x, y) top-left, clipped to `clip`.
    virtual void DrawTextLine(HFONT font, std::u16string_view text, int x, int y, const RECT& clip,
                              COLORREF colour, bool opaque, COLORREF background) = 0;
    virtual void FillRect(const RECT& rect, COLORREF colour) = 0;
};

class CFont {
public:
    HFONT m_hObject = nullptr;                    // null is the layer's default font
    operator HFONT() const { return m_hObject; }  // NOLINT
};

class CDC {
public:
    explicit CDC(IKrlDrawSurface* surface = nullptr) : surface_(surface) {}
    static CDC* FromHandle(HDC dc);  // a CDC for the surface, valid while the paint call runs
    HDC GetSafeHdc() const { return surface_; }

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return text_colour_; }
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    int GetBkMode() const { return bk_mode_; }
    CFont* SelectObject(CFont* font);
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const;
    SIZE GetTextExtent(const CString& text) const;
    // Tabs expanded to 8 average characters (as a list box with default tab stops).
    SIZE GetTabbedTextExtent(const CString& text) const;
    // DT_SINGLELINE, DT_EXPANDTABS, DT_VCENTER, DT_CALCRECT (the rectangle becomes the text's,
    // from its top-left corner); answers the text height.
    int DrawText(const CString& text, LPRECT rect, UINT format);
    void FillSolidRect(const RECT* rect, COLORREF colour);

private:
    std::u16string Expand(std::u16string_view text) const;

    IKrlDrawSurface* surface_;
    CFont* font_ = nullptr;
    COLORREF text_colour_ = 0;
    COLORREF bk_colour_ = 0xFFFFFF;
    int bk_mode_ = OPAQUE;
};
