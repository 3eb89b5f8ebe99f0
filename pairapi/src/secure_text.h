// Secrets as text (PINs, passphrases, network keys): SecureText and its narrow form SecureAnsi keep
// their units in one heap buffer that is wiped before it goes back to the heap, on destruction,
// on assignment and when cleared; WipedBstr is a BSTR that is wiped before it is freed. A secret
// travels through the setup API in these types only, so that no freed block still holds it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "com/bstr.h"

// Overwrites `length` bytes at `data` in a way the compiler keeps.
void WipeSecret(void* data, size_t length);

template <class Char>
class BasicSecureText {
public:
    BasicSecureText() = default;
    explicit BasicSecureText(std::basic_string_view<Char> text) : BasicSecureText(text.size()) {
        std::copy(text.begin(), text.end(), units_.get());
    }
    // `size` zero units, to be written through Data().
    explicit BasicSecureText(size_t size)
        : units_(size ? std::make_unique<Char[]>(size + 1) : nullptr), size_(size) {}
    BasicSecureText(const BasicSecureText& other) : BasicSecureText(other.View()) {}
    BasicSecureText(BasicSecureText&& other) noexcept
        : units_(std::move(other.units_)), size_(std::exchange(other.size_, 0)) {}
    BasicSecureText& operator=(BasicSecureText other) noexcept {
        Clear();
        units_ = std::move(other.units_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ~BasicSecureText() { Clear(); }

    std::basic_string_view<Char> View() const { return {CStr(), size_}; }
    // Terminated by a zero unit.
    const Char* CStr() const { return units_ ? units_.get() : kEmpty; }
    Char* Data() { return units_.get(); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    bool operator==(std::basic_string_view<Char> text) const { return View() == text; }

    void Clear() {
        if (units_)
            WipeSecret(units_.get(), (size_ + 1) * sizeof(Char));
        units_.reset();
        size_ = 0;
    }

private:
    static constexpr Char kEmpty[1] = {};

    std::unique_ptr<Char[]> units_;  // size_ units and a zero unit, or none when empty
    size_t size_ = 0;
};

using SecureText = BasicSecureText<char16_t>;
using SecureAnsi = BasicSecureText<char>;

// A client's BSTR as a secret (a null BSTR is empty).
SecureText SecureTextOf(BSTR text);
// Windows-1252, '?' for a unit outside it, as Utf16ToAnsi but without unwiped intermediates.
SecureAnsi ToAnsi(const SecureText& text);

// A BSTR holding a secret: its units are wiped before SysFreeString.
class WipedBstr {
public:
    explicit WipedBstr(std::u16string_view text);
    WipedBstr(const WipedBstr&) = delete;
    WipedBstr& operator=(const WipedBstr&) = delete;
    ~WipedBstr();

    BSTR Get() const { return bstr_; }

private:
    BSTR bstr_;
};
