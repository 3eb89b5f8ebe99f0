// A form: a window with a caption, a fixed client size, an icon and its controls. The form is a
// record with the behaviour both back ends share (hit-testing, cursors, clicks, closing); the
// window toolkit's back end (TApplication) shows it. Used on the user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/controls.h"

namespace vcl {

class TForm {
public:
    TForm() = default;
    virtual ~TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The form's creation event, called once before the form is shown.
    virtual void FormCreate() {}

    // The caption is 8-bit text in the ANSI code page.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    int ClientWidth() const { return client_width_; }
    int ClientHeight() const { return client_height_; }
    void SetClientSize(int width, int height);
    // The icon as XPM data that outlives the form, or null.
    const char* const* Icon() const { return icon_; }
    void SetIcon(const char* const* xpm) { icon_ = xpm; }

    // Controls are stacked in creation order: a later one lies above an earlier one.
    TImage& AddImage(std::string name);
    TLabel& AddLabel(std::string name);
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
    TControl* FindControl(const std::string& name) const;

    // The topmost label under a client point, or null; points outside the client area hit
    // nothing, so a label reaching past the client's edge is clipped to it.
    const TLabel* LabelAt(int x, int y) const;
    TCursor CursorAt(int x, int y) const;
    // A click at a client point: the label under it, if any, runs its click handler.
    void ClickAt(int x, int y) const;

    // Closes the form; its window, when shown, goes and the application's loop ends.
    void Close();
    bool Closed() const { return closed_; }
    // Set by the back end that shows the form: how to close its window.
    void SetCloseWindow(std::function<void()> close_window) {
        close_window_ = std::move(close_window);
    }

private:
    std::string caption_;
    int client_width_ = 0;
    int client_height_ = 0;
    const char* const* icon_ = nullptr;
    std::vector<std::unique_ptr<TControl>> controls_;
    std::function<void()> close_window_;
    bool closed_ = false;
};

}  // namespace vcl
