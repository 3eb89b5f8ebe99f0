// NoRefComObject<Interface>: a COM callback object that lives inside its owner. AddRef and Release
// do nothing (the owner's life decides), QueryInterface answers IUnknown and `Interface` with its
// own pointer and every other identifier with E_NOTIMPL.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"

template <class Interface>
class NoRefComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, IidOf<IUnknown>) || IsEqualGUID(iid, IidOf<Interface>)) {
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOTIMPL;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

protected:
    ~NoRefComObject() = default;
};
