// Drawing on a wx device context.
#include "wx_surface.h"

#include "win32/text.h"

#include <wx/settings.h>

// Adapts the layer's drawing calls to a wx device context. Text crosses between UTF-16 and
// wxString by way of UTF-8, and colours are rebuilt from their red, green and blue parts. The
// drawing methods shift positions by origin_, while measuring needs no shift. The HFONT arguments
// are unused, so the font already selected into dc_ decides both metrics and drawing.
wxString KrlToWx(std::u16string_view text) {
    return wxString::FromUTF8(Utf16ToUtf8(text));
}

std::u16string KrlFromWx(const wxString& text) {
    return Utf8ToUtf16(text.utf8_string());
}

wxColour KrlColour(COLORREF colour) {
    return wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

TEXTMETRICW KrlWxSurface::Metrics(HFONT /*font*/) {
    wxFontMetrics metrics = dc_.GetFontMetrics();
    // wxFontMetrics has no maximum width, so twice the average stands in for it.
    return TEXTMETRICW{metrics.height,          metrics.ascent,          metrics.descent,
                       metrics.internalLeading, metrics.externalLeading, metrics.averageWidth,
                       metrics.averageWidth * 2};
}

SIZE KrlWxSurface::TextExtent(HFONT /*font*/, std::u16string_view text) {
    wxSize size = dc_.GetTextExtent(KrlToWx(text));
    // The height comes from the font, not the measured text, so it is the same for every string.
    return SIZE{size.x, dc_.GetFontMetrics().height};
}

void KrlWxSurface::DrawTextLine(HFONT /*font*/, std::u16string_view text, int x, int y,
                                const RECT& clip, COLORREF colour, bool opaque,
                                COLORREF background) {
    // The clip lasts until this object leaves scope at the end of the method.
    wxDCClipper clipper(dc_, wxRect(clip.left + origin_.x, clip.top + origin_.y,
                                    clip.right - clip.left, clip.bottom - clip.top));
    dc_.SetTextForeground(KrlColour(colour));
    dc_.SetBackgroundMode(opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
    dc_.SetTextBackground(KrlColour(background));
    dc_.DrawText(KrlToWx(text), x + origin_.x, y + origin_.y);
}

void KrlWxSurface::FillRect(const RECT& rect, COLORREF colour) {
    dc_.SetBrush(wxBrush(KrlColour(colour)));
    // Without the transparent pen the rectangle would also get an outline.
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.DrawRectangle(rect.left + origin_.x, rect.top + origin_.y, rect.right - rect.left,
                      rect.bottom - rect.top);
}
