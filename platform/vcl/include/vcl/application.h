// The application object on the window toolkit (wxWidgets on GTK 3): shows forms and runs the
// message loop until the last form's window has gone. One per process, on the main thread.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "vcl/form.h"

namespace vcl {

class TApplication {
public:
    // Opens the display; throws std::runtime_error when there is none.
    TApplication(int argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The title is 8-bit text in the ANSI code page; it names the application to the desktop.
    void SetTitle(const std::string& title);
    // Calls the form's creation event and shows it centred on the screen with a caption only
    // (no system menu, no minimise, maximise or close button, not resizable).
    void CreateForm(std::unique_ptr<TForm> form);
    // Runs the message loop until the forms have closed; the loop's exit code.
    int Run();
    // The standard exception message box: the exception's text under the application's title.
    // An exception escaping an event handler is shown so, and the loop goes on.
    void ShowException(const std::exception& error) const;

private:
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

}  // namespace vcl
