// The process's back end.
#include <atomic>

#include "window/backend.h"
#include "window/headless.h"

namespace {

// Chooses the process's back end: the installed one, else the headless one. The first
// KrlWindowBackend call bars later installs, so callers never see it change midway.
std::atomic<IKrlWindowBackend*> installed{nullptr};
std::atomic<bool> in_use{false};

}  // namespace

IKrlWindowBackend& KrlWindowBackend() {
    in_use = true;
    IKrlWindowBackend* backend = installed.load();
    return backend != nullptr ? *backend : KrlHeadless();
}

bool KrlInstallWindowBackend(IKrlWindowBackend* backend) {
    if (in_use.load()) {
        return false;
    }
    installed = backend;
    return true;
}
