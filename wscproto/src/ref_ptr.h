// Holder of one reference on an object with AddRef and Release (a CRefObject).
#pragma once

#include <utility>

template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    // Takes over a reference the caller already holds.
    static CRefPtr Adopt(T* object) {
        CRefPtr p;
        p.object_ = object;
        return p;
    }
    // Takes a reference of its own.
    explicit CRefPtr(T* object) : object_(object) {
        if (object_) {
            object_->AddRef();
        }
    }
    CRefPtr(const CRefPtr& other) : CRefPtr(other.object_) {}
    CRefPtr(CRefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    CRefPtr& operator=(CRefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~CRefPtr() { Reset(); }

    void Reset() {
        if (T* object = std::exchange(object_, nullptr)) {
            object->Release();
        }
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
