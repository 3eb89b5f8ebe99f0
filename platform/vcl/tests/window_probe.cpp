// A form for the application object's real-window test: the left half of its client throws
// from its click handler, the right half closes the form.
#include <memory>
#include <stdexcept>

#include "vcl/application.h"
#include "vcl/form.h"

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    application.SetTitle("Probe");
    auto form = std::make_unique<vcl::TForm>();
    form->SetCaption("Probe\x99");
    form->SetClientSize(200, 100);
    vcl::TLabel& fail = form->AddLabel("fail");
    fail.SetBounds(0, 0, 100, 100);
    fail.SetOnClick([] { throw std::runtime_error("the handler failed"); });
    vcl::TLabel& close = form->AddLabel("close");
    close.SetBounds(100, 0, 100, 100);
    close.SetOnClick([form = form.get()] { form->Close(); });
    application.CreateForm(std::move(form));
    return application.Run();
}
