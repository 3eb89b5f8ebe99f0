// The utility's entry: the real-window back end on the user's display, then the application.
#include <cstdio>

#include "vn_app.h"
#include "window/wx_backend.h"

namespace {

VnApp the_app;

}  // namespace

int main(int argc, char** argv) {
    if (!KrlUseWxBackend(argc, argv)) {
        std::fprintf(stderr, "radiomgr: no display (DISPLAY is not set or cannot be opened)\n");
        return 1;
    }
    return CWinApp::Main(argc, argv);
}
