/*
 * Carries the toolkit from start-up to clean-up around the forms. The constructor brings it up,
 * CreateForm gives a form its window, Run blocks in the message loop and the destructor shuts
 * down. An exception escaping an event handler goes from the toolkit's main-loop hook through the
 * owner pointer to ShowException.
 */
#include "vcl/application.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <stdexcept>

#include "ansi_text.h"
#include "form_window.h"

namespace vcl {
namespace {

// The toolkit's application object: no command-line parsing of its own; an exception escaping
// an event handler is shown by the owning TApplication and the loop goes on.
class CToolkitApp : public wxApp {
public:
    bool OnInit() override { return true; }
    bool OnExceptionInMainLoop() override {
        try {
            // Rethrows the exception being handled, so the clauses below can sort it by type.
            throw;
        } catch (const std::exception& error) {
            if (owner != nullptr)
                owner->ShowException(error);
        } catch (...) {
            if (owner != nullptr)
                owner->ShowException(std::runtime_error("unknown exception"));
        }
        // True keeps the message loop running.
        return true;
    }

    const TApplication* owner = nullptr;
};

void PrintAssert(const wxString& file, int line, const wxString& function, const wxString& cond,
                 const wxString& message) {
    std::fprintf(stderr, "toolkit assertion %s failed in %s (%s:%d): %s\n", cond.utf8_str().data(),
                 function.utf8_str().data(), file.utf8_str().data(), line,
                 message.utf8_str().data());
}

}  // namespace

TApplication::TApplication(int argc, char** argv) {
    auto* app = new CToolkitApp;
    app->owner = this;
    // Set before wxEntryStart, which would otherwise create an application object of its own.
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv))
        throw std::runtime_error("cannot open the display");
    wxSetAssertHandler(PrintAssert);
    wxTheApp->CallOnInit();
}

TApplication::~TApplication() {
    wxTheApp->OnExit();
    // forms_ is destroyed after this body, so a window deleted here still reaches its form.
    wxEntryCleanup();
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    wxTheApp->SetAppDisplayName(wxString::FromUTF8(AnsiToUtf8(title)));
}

void TApplication::CreateForm(std::unique_ptr<TForm> form) {
    // Runs first because the window's constructor reads the caption, size and pictures once.
    form->FormCreate();
    auto* window = new CFormWindow(*form);  // owned by the toolkit until destroyed
    forms_.push_back(std::move(form));
    window->Show();
}

int TApplication::Run() {
    return wxTheApp->OnRun();
}

void TApplication::ShowException(const std::exception& error) const {
    wxMessageBox(wxString::FromUTF8(error.what()), wxString::FromUTF8(AnsiToUtf8(title_)),
                 wxOK | wxICON_ERROR);
}

}  // namespace vcl
