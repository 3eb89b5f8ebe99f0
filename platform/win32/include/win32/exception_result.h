// The answer of an interface method for the C++ exception it is handling: no exception may leave
// a library's or COM object's method, since the caller (another module, or a client in another
// language) cannot catch one. A method's body is then a function-try-block:
//
//     HRESULT CObject::Method(...) try {
//         ...
//     } catch (...) {
//         return CurrentExceptionResult();
//     }
#pragma once

#include <new>

#include "win32/errors.h"

// E_OUTOFMEMORY when memory ran out, E_UNEXPECTED for any other exception. Only to be called
// inside a catch handler.
inline HRESULT CurrentExceptionResult() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
