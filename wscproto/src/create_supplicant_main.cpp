// The library's one export.
#include "supplicant_main.h"

#include <new>

extern "C" ISupplicantMain* CreateSupplicantMain(DWORD requestedVersion) {
    if (requestedVersion <= 0x1000)
        return nullptr;
    try {
        ISupplicantMain* root = new CSupplicantMain();
        // The caller receives the root with one reference already counted.
        root->AddRef();
        return root;
    } catch (const std::bad_alloc&) {
        // No C++ exception may cross the C interface, so failure becomes null.
        return nullptr;
    }
}
