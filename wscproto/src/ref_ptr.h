// Holder of one reference on an object with AddRef and Release (a CRefObject).
#pragma once

#include <utility>

template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    // Takes over a reference the caller already holds.
    static CRefPtr Adopt(T* object)
    {
        CRefPtr p;
        p.m_object = object;
        return p;
    }
    // Takes a reference of its own.
    explicit CRefPtr(T* object) : m_object(object)
    {
        if (m_object) {
            m_object->AddRef();
        }
    }
    CRefPtr(const CRefPtr& other) : CRefPtr(other.m_object) {}
    CRefPtr(CRefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CRefPtr& operator=(CRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~CRefPtr() { Reset(); }

    void Reset()
    {
        if (T* object = std::exchange(m_object, nullptr)) {
            object->Release();
        }
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
