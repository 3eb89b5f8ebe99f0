// CRefObject: interlocked reference counting, no interfaces.
#include "runtime/ref_object.h"

#include "win32/errors.h"
#include "win32/sync.h"

// Counts references with interlocked operations and deletes the object when the last one goes;
// QueryInterface refuses every request and leaves the out pointer unwritten.
HRESULT CRefObject::QueryInterface(const GUID& /*iid*/, void** /*object*/) {
    return E_NOTIMPL;
}

ULONG CRefObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&count_));
}

ULONG CRefObject::Release() {
    // The result is kept in a local because count_ no longer exists after the delete.
    const LONG count = InterlockedDecrement(&count_);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

CRefObject::~CRefObject() = default;
