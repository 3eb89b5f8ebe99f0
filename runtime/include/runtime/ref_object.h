// CRefObject: the small reference-counted base class with an IUnknown-shaped table.
#pragma once

#include "win32/types.h"

struct GUID;  // complete in platform/com; never looked at here

// The count starts at 0: the creator calls AddRef once after construction. Release deletes the
// object through its virtual destructor when the count reaches 0.
class CRefObject {
public:
    // Answers E_NOTIMPL for every interface; `object` is not written.
    virtual HRESULT QueryInterface(const GUID& iid, void** object);
    // Both answer the new count (interlocked).
    virtual ULONG AddRef();
    virtual ULONG Release();
    virtual ~CRefObject();

    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;

protected:
    CRefObject() = default;

private:
    volatile LONG count_ = 0;
};
