// ComObject<Derived, Interfaces...>: the base of this system's COM objects. It implements the
// interlocked reference count (a new object starts at 1), QueryInterface over `Interfaces` and
// their bases (IUnknown and IDispatch answer the first interface that derives from them), holds a
// module lock while it lives, and supplies the IDispatch members of dual interfaces
// (DispatchWithoutLateBinding).
//
// Identity query: a Derived that declares `static constexpr bool kAnswersIdentityQuery = true`
// answers QueryInterface with the null IID by handing out itself (Derived*) with S_OK and no new
// reference, so that the module can reach its own implementation behind an interface pointer that
// a client hands back. ImplementationOf does that safely.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "com/com_ptr.h"
#include "com/dispatch.h"
#include "com/module_lock.h"
#include "com/unknown.h"

template <class Interface>
using InterfaceImplementation =
    std::conditional_t<std::is_base_of_v<IDispatch, Interface>,
                       DispatchWithoutLateBinding<Interface>, Interface>;

template <class Derived, class... Interfaces>
class ComObject : public InterfaceImplementation<Interfaces>... {
public:
    // A new object with one reference for the caller; null when out of memory.
    template <class... Args>
    static ComPtr<Derived> Create(Args&&... args) {
        return ComPtr<Derived>::Adopt(new (std::nothrow) Derived(std::forward<Args>(args)...));
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if constexpr (AnswersIdentity()) {
            if (IsEqualGUID(iid, GUID_NULL)) {
                *object = static_cast<Derived*>(this);
                return S_OK;
            }
        }
        if (!(FindInterface<Interfaces>(iid, object) || ...))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            FreeObject();
        return left;
    }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    ComObject() { ComModuleLock(); }
    virtual ~ComObject() { ComModuleUnlock(); }

    // Frees the object once its last reference is gone; a Derived that must not be freed on
    // every thread frees it elsewhere.
    virtual void FreeObject() { delete this; }

private:
    static constexpr bool AnswersIdentity() {
        if constexpr (requires { Derived::kAnswersIdentityQuery; }) {
            return Derived::kAnswersIdentityQuery;
        } else {
            return false;
        }
    }
    template <class Interface>
    bool FindInterface(REFIID iid, void** object) {
        if (!InterfaceAnswers<Interface>(iid))
            return false;
        *object = static_cast<Interface*>(static_cast<Derived*>(this));
        return true;
    }

    std::atomic<ULONG> references_{1};
};

// The implementation object `Impl` behind `object`, reached through the identity query after
// checking that the object answers `Interface` (the interface only Impl's class implements among
// those that answer the identity query). Null for a null pointer or another implementation. No
// reference is added.
template <class Impl, class Interface>
Impl* ImplementationOf(IUnknown* object) {
    if (!object)
        return nullptr;
    ComPtr<Interface> typed;
    if (FAILED(object->QueryInterface(IidOf<Interface>, typed.PutVoid())))
        return nullptr;
    void* identity = nullptr;
    if (typed->QueryInterface(GUID_NULL, &identity) != S_OK)
        return nullptr;
    return static_cast<Impl*>(identity);
}
