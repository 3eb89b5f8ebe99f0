/*
 * Holds the form's controls and answers pointer questions from them. LabelAt is the one hit test,
 * on which both CursorAt and ClickAt rest.
 */
#include "vcl/form.h"

namespace vcl {

void TForm::SetClientSize(int width, int height) {
    client_width_ = width;
    client_height_ = height;
}

TImage& TForm::AddImage(std::string name) {
    auto image = std::make_unique<TImage>(std::move(name));
    // The reference outlasts the move and later growth of the vector, which holds pointers.
    TImage& added = *image;
    controls_.push_back(std::move(image));
    return added;
}

TLabel& TForm::AddLabel(std::string name) {
    auto label = std::make_unique<TLabel>(std::move(name));
    TLabel& added = *label;
    controls_.push_back(std::move(label));
    return added;
}

// With duplicate names the earliest control wins.
TControl* TForm::FindControl(const std::string& name) const {
    for (const auto& control : controls_) {
        if (control->Name() == name)
            return control.get();
    }
    return nullptr;
}

const TLabel* TForm::LabelAt(int x, int y) const {
    if (!TRect{0, 0, client_width_, client_height_}.Contains(x, y))
        return nullptr;
    // Backwards, so the topmost label is met first; images are passed over and never block a label
    // beneath them.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const auto* label = dynamic_cast<const TLabel*>(it->get());
        if (label != nullptr && label->BoundsRect().Contains(x, y))
            return label;
    }
    return nullptr;
}

TCursor TForm::CursorAt(int x, int y) const {
    const TLabel* label = LabelAt(x, y);
    return label != nullptr ? label->Cursor() : TCursor::crDefault;
}

void TForm::ClickAt(int x, int y) const {
    if (const TLabel* label = LabelAt(x, y))
        label->Click();
}

void TForm::Close() {
    // Set before the hook runs, and also when no window is attached.
    closed_ = true;
    if (close_window_)
        close_window_();
}

}  // namespace vcl
