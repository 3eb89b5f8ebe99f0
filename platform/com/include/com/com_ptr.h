// ComPtr<T>: holds one reference to a COM interface and releases it on destruction.
#pragma once

#include <cstddef>
#include <utility>

#include "com/unknown.h"

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `pointer`.
    explicit ComPtr(T* pointer) : pointer_(pointer) {
        if (pointer_)
            pointer_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    template <class U>
    ComPtr(ComPtr<U>&& other) noexcept : pointer_(other.Detach()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Adopts a reference that the caller already holds.
    static ComPtr Adopt(T* pointer) {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    void Reset() {
        if (T* old = std::exchange(pointer_, nullptr))
            old->Release();
    }
    // Releases the held reference and answers the slot for an [out] interface parameter.
    T** Put() {
        Reset();
        return &pointer_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(pointer_, nullptr); }
    // Hands a new reference to an [out] parameter.
    void CopyTo(T** out) const {
        *out = pointer_;
        if (pointer_)
            pointer_->AddRef();
    }
    // QueryInterface for U.
    template <class U>
    HRESULT As(ComPtr<U>* out) const {
        if (!pointer_)
            return E_POINTER;
        return pointer_->QueryInterface(IidOf<U>, out->PutVoid());
    }

private:
    T* pointer_ = nullptr;
};
