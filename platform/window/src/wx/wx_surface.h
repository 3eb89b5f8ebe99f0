// A drawing surface over a wx device context.
#pragma once

// The layer's headers first: the toolkit's headers define TRUE and FALSE as macros.
#include "window/dc.h"

#include <wx/dc.h>

class KrlWxSurface : public IKrlDrawSurface {
public:
    // `origin` is added to every position (an item's place in its list).
    explicit KrlWxSurface(wxDC& dc, wxPoint origin = wxPoint(0, 0)) : dc_(dc), origin_(origin) {}

    TEXTMETRICW Metrics(HFONT font) override;
    SIZE TextExtent(HFONT font, std::u16string_view text) override;
    void DrawTextLine(HFONT font, std::u16string_view text, int x, int y, const RECT& clip,
                      COLORREF colour, bool opaque, COLORREF background) override;
    void FillRect(const RECT& rect, COLORREF colour) override;

private:
    wxDC& dc_;
    wxPoint origin_;
};

wxString KrlToWx(std::u16string_view text);
std::u16string KrlFromWx(const wxString& text);
wxColour KrlColour(COLORREF colour);
