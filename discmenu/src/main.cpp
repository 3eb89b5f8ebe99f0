// discmenu: the disc's start-up menu. Run from the disc's folder: its actions open paths
// relative to the current directory.
#include <cstdio>
#include <exception>
#include <memory>

#include "frm_main.h"
#include "vcl/application.h"
#include "vcl/launcher.h"

int main(int argc, char** argv) {
    vcl::CShellLauncher launcher;  // outlives the form that calls it
    std::unique_ptr<vcl::TApplication> application;
    try {
        application = std::make_unique<vcl::TApplication>(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "discmenu: %s\n", error.what());
        return 1;
    }
    try {
        application->SetTitle(discmenu::kCaption);
        application->CreateForm(std::make_unique<discmenu::TfrmMain>(launcher));
        return application->Run();
    } catch (const std::exception& error) {
        application->ShowException(error);
        return 1;
    }
}
