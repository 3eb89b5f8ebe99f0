/*
 * Shows a form as a toolkit frame. The constructor takes the caption, icon, size and pictures from
 * the form once, so later changes to those do not reach the window. Pointer events are different:
 * they ask the form's hit test afresh each time. The form must outlive the window, which holds a
 * reference to it.
 */
#include "form_window.h"

#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "ansi_text.h"

namespace vcl {
namespace {

wxBitmap ToBitmap(const TJPEGImage& picture) {
    // wxImage takes its own copy of the RGB rows (static_data false frees it with free()).
    const size_t bytes = picture.Pixels().size();
    auto* data = static_cast<unsigned char*>(std::malloc(bytes));
    if (data == nullptr)
        throw std::bad_alloc();
    std::copy(picture.Pixels().begin(), picture.Pixels().end(), data);
    return wxBitmap(wxImage(picture.Width(), picture.Height(), data));
}

}  // namespace

// Caption only: no system menu, no minimise, maximise or close box, no resizing border.
CFormWindow::CFormWindow(TForm& form)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(AnsiToUtf8(form.Caption())), wxDefaultPosition,
              wxDefaultSize, wxCAPTION),
      form_(form),
      canvas_(new wxWindow(this, wxID_ANY)) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Stops the toolkit erasing the background itself; OnPaint clears the whole canvas, which
    // avoids flicker.
    canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (form.Icon() != nullptr)
        SetIcon(wxIcon(form.Icon()));
    for (const auto& control : form.Controls()) {
        const auto* image = dynamic_cast<const TImage*>(control.get());
        // An image without a picture is skipped; the rest keep control order, so later ones paint
        // over earlier ones.
        if (image != nullptr && image->Picture() != nullptr)
            pictures_.push_back({image->BoundsRect(), ToBitmap(*image->Picture())});
    }
    const wxSize client(form.ClientWidth(), form.ClientHeight());
    SetClientSize(client);
    // Equal minimum and maximum sizes hold the client area fixed.
    SetMinClientSize(client);
    SetMaxClientSize(client);
    // As the frame's only child the canvas fills the client area, so its event coordinates serve
    // as the form's client coordinates.
    canvas_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    canvas_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMotion(e.GetX(), e.GetY()); });
    canvas_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e.GetX(), e.GetY()); });
    canvas_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e.GetX(), e.GetY()); });
    // Destroy defers deletion of a top-level window, so a click handler may close the form while
    // its event is still being handled.
    form.SetCloseWindow([this] { Destroy(); });
    Centre(wxBOTH);
}

CFormWindow::~CFormWindow() {
    // The hook captured this window; clearing it keeps a later Close from calling a deleted
    // object.
    form_.SetCloseWindow(nullptr);
}

void CFormWindow::OnPaint() {
    wxPaintDC dc(canvas_);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    for (const Picture& picture : pictures_) {
        // The clip lasts for one pass of the loop, so each picture is cut to its own control.
        wxDCClipper clip(dc, picture.clip.left, picture.clip.top, picture.clip.width,
                         picture.clip.height);
        dc.DrawBitmap(picture.bitmap, picture.clip.left, picture.clip.top);
    }
}

void CFormWindow::OnMotion(int x, int y) {
    // The null cursor brings back the default one.
    canvas_->SetCursor(form_.CursorAt(x, y) == TCursor::crHandPoint ? wxCursor(wxCURSOR_HAND)
                                                                    : wxNullCursor);
}

void CFormWindow::OnLeftDown(int x, int y) {
    pressed_ = form_.LabelAt(x, y);
}

// A click is a press and a release over the same label.
void CFormWindow::OnLeftUp(int x, int y) {
    const TLabel* released = form_.LabelAt(x, y);
    const TLabel* pressed = pressed_;
    // Forgotten before the handler runs, so each press counts for one release at most. Press and
    // release both off any label compare equal as null, hence the null test below.
    pressed_ = nullptr;
    if (released != nullptr && released == pressed)
        released->Click();
}

}  // namespace vcl
