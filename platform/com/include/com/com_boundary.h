// The edge of a COM method or library export: no C++ exception may leave it, since the caller
// (another module, or a client in another language) cannot catch one. A COM method's body is a
// function-try-block whose handler answers CurrentExceptionResult() (win32/exception_result.h);
// an export or a load-time call wraps its body in ComBoundary.
#pragma once

#include "com/hresult.h"
#include "win32/exception_result.h"

// The body's answer, or the answer for the exception it threw.
template <class Body>
HRESULT ComBoundary(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return CurrentExceptionResult();
    }
}
