// Byte buffers of the registration protocol. Every buffer may hold secrets (settings, keys,
// passwords, credentials), so its storage is wiped before it goes back to the heap.
#pragma once

#include "win32/types.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

void SecureWipe(void* data, size_t length);

template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept {
        SecureWipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

using ScBytes = std::vector<BYTE, WipingAllocator<BYTE>>;
using ByteSpan = std::span<const BYTE>;

// Fixed-size secret field: wiped when destroyed.
template <size_t N>
struct ScSecret {
    BYTE bytes[N] = {};
    ScSecret() = default;
    ScSecret(const ScSecret&) = default;
    ScSecret& operator=(const ScSecret&) = default;
    ~ScSecret() { SecureWipe(bytes, N); }
    void Wipe() { SecureWipe(bytes, N); }
    BYTE* data() { return bytes; }
    const BYTE* data() const { return bytes; }
    static constexpr size_t size() { return N; }
    operator ByteSpan() const { return ByteSpan(bytes, N); }
    operator std::span<BYTE>() { return std::span<BYTE>(bytes, N); }
};

inline ByteSpan AsBytes(const char* text, size_t length) {
    return ByteSpan(reinterpret_cast<const BYTE*>(text), length);
}

// Constant-time equality of two equally long byte runs.
bool SecureEqual(ByteSpan a, ByteSpan b);
