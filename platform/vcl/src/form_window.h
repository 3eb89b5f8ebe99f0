// The window of a shown form: a top-level frame with a caption only and a fixed client size,
// whose canvas paints the form's pictures and passes pointer events to the form's hit test.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <vector>

#include "vcl/form.h"

namespace vcl {

class CFormWindow : public wxFrame {
public:
    explicit CFormWindow(TForm& form);
    ~CFormWindow() override;

private:
    struct Picture {
        TRect clip;
        wxBitmap bitmap;
    };

    void OnPaint();
    void OnMotion(int x, int y);
    void OnLeftDown(int x, int y);
    void OnLeftUp(int x, int y);

    TForm& form_;
    wxWindow* canvas_;                 // owned by the frame
    std::vector<Picture> pictures_;    // the form's images, in stacking order
    const TLabel* pressed_ = nullptr;  // the label a left press began on
};

}  // namespace vcl
