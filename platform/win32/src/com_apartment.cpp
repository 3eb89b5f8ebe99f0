// Per-thread bookkeeping of CoInitializeEx and CoUninitialize.
#include "win32/com_apartment.h"

namespace {

struct Apartment {
    DWORD model = COINIT_MULTITHREADED;
    unsigned count = 0;  // balanced CoInitializeEx calls still open; 0 = outside any apartment
};

thread_local Apartment t_apartment;

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init) {
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    const DWORD model = co_init & COINIT_APARTMENTTHREADED;
    if (t_apartment.count == 0) {
        t_apartment = Apartment{model, 1};
        return S_OK;
    }
    if (t_apartment.model != model) {
        return RPC_E_CHANGED_MODE;
    }
    ++t_apartment.count;
    return S_FALSE;
}

void CoUninitialize() {
    if (t_apartment.count > 0) {
        --t_apartment.count;
    }
}
