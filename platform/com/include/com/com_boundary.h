// The edge of a COM method or library export: no C++ exception may leave it, since the caller
// (another module, or a client in another language) cannot catch one.
#pragma once

#include <new>

#include "com/hresult.h"

// The body's answer; E_OUTOFMEMORY when it ran out of memory, E_UNEXPECTED for any other
// exception.
template <class Body>
HRESULT ComBoundary(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
