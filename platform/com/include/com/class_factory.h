// IClassFactory, and ClassFactory<T>: the class object of a creatable class T made by
// ComObject<T>::Create.
#pragma once

#include "com/com_boundary.h"
#include "com/module_lock.h"
#include "com/object_base.h"
#include "com/unknown.h"

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

KRL_DECLARE_INTERFACE(IClassFactory, IUnknown, "00000001-0000-0000-C000-000000000046");

// The class object of `T` (a ComObject with a default constructor): CreateInstance makes a new T
// and queries it for the asked interface; aggregation is refused. A T whose making can fail for
// a reason of its own declares `static HRESULT CreateInstanceChecked(ComPtr<T>&)`, whose failure
// CreateInstance answers.
template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return ComBoundary([&] {
            ComPtr<T> instance;
            if constexpr (requires { T::CreateInstanceChecked(instance); }) {
                if (HRESULT made = T::CreateInstanceChecked(instance); FAILED(made))
                    return made;
            } else {
                instance = T::Create();
            }
            return instance ? instance->QueryInterface(iid, object) : E_OUTOFMEMORY;
        });
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            ComModuleLock();
        } else {
            ComModuleUnlock();
        }
        return S_OK;
    }
};
