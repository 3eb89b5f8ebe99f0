// BSTR: length-prefixed, terminated UTF-16 text with the Windows layout and ownership rules, and
// ComBstr, the owner of one.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "win32/types.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// The pointer addresses the first character; the 32-bit byte length sits in the four bytes before
// it and a zero character follows the text. A null BSTR is the empty text.
using BSTR = OLECHAR*;

// A copy of the terminated text `text`; null for a null `text`.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters copied from `text` (uninitialised when `text` is null) and a terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes copied from `bytes` (uninitialised when null) and a zero character after them.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
// Replaces *bstr with a copy of `text` (freeing the old one); FALSE when out of memory.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);      // characters, 0 for null
UINT SysStringByteLen(BSTR bstr);  // bytes, 0 for null

// Owns one BSTR (which may be null) and frees it on destruction.
class ComBstr {
public:
    ComBstr() = default;
    explicit ComBstr(std::u16string_view text);
    ComBstr(const ComBstr& other);
    ComBstr(ComBstr&& other) noexcept : bstr_(std::exchange(other.bstr_, nullptr)) {}
    ComBstr& operator=(ComBstr other) noexcept {
        std::swap(bstr_, other.bstr_);
        return *this;
    }
    ~ComBstr() { SysFreeString(bstr_); }

    BSTR Get() const { return bstr_; }
    std::u16string_view View() const { return {bstr_ ? bstr_ : u"", SysStringLen(bstr_)}; }
    UINT Length() const { return SysStringLen(bstr_); }
    // Frees the held BSTR and answers the slot for an [out] BSTR parameter.
    BSTR* Put() {
        SysFreeString(std::exchange(bstr_, nullptr));
        return &bstr_;
    }
    // Gives up ownership.
    BSTR Detach() { return std::exchange(bstr_, nullptr); }
    // Takes ownership of `bstr`.
    void Attach(BSTR bstr) { SysFreeString(std::exchange(bstr_, bstr)); }

private:
    BSTR bstr_ = nullptr;
};
