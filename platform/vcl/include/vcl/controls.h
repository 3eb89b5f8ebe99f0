// The form's controls: a picture drawn unscaled from its top-left corner, and labels used as
// windowless click areas. Controls are records the form owns; the window back end paints and
// hit-tests them. Used on the user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vcl/jpeg_image.h"

namespace vcl {

// A rectangle in client pixels: left, top, width, height.
struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool Contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
    bool operator==(const TRect&) const = default;
};

enum class TCursor {
    crDefault,
    crHandPoint
};

class TControl {
public:
    explicit TControl(std::string name) : name_(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(int left, int top, int width, int height) {
        bounds_ = {left, top, width, height};
    }

private:
    std::string name_;
    TRect bounds_;
};

// A picture control; the picture is drawn at its natural size from the control's top-left
// corner and clipped to the control.
class TImage : public TControl {
public:
    using TControl::TControl;

    const TJPEGImage* Picture() const { return picture_.get(); }
    void SetPicture(std::unique_ptr<TJPEGImage> picture) { picture_ = std::move(picture); }

private:
    std::unique_ptr<TJPEGImage> picture_;
};

// A label without caption, transparent and of fixed size: a click area with a cursor.
class TLabel : public TControl {
public:
    using TControl::TControl;

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor) { cursor_ = cursor; }
    void SetOnClick(std::function<void()> handler) { on_click_ = std::move(handler); }
    void Click() const {
        if (on_click_)
            on_click_();
    }

private:
    TCursor cursor_ = TCursor::crDefault;
    std::function<void()> on_click_;
};

}  // namespace vcl
