// A shared library that answers its own module handle, for the module-path and version tests.
#include "win32/module.h"

extern "C" [[gnu::visibility("default")]] HMODULE Win32TestModuleHandle() {
    return KrlThisModule();
}
