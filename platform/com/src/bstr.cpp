/*
 * Builds and frees BSTRs as single malloc blocks: a DWORD byte count, the bytes, then zeros, with
 * the BSTR pointing just past the count. The allocating functions end in AllocateBytes, while
 * freeing and length queries step back to the block through BlockOf. A pointer from elsewhere
 * therefore must not reach them.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "win32/text.h"

namespace {

constexpr size_t kPrefixBytes = sizeof(DWORD);

// A BSTR of `bytes` bytes: the length prefix, the bytes (copied when `source` is given) and two
// zero bytes after them.
BSTR AllocateBytes(const void* source, UINT bytes) {
    if (bytes > std::numeric_limits<UINT>::max() - kPrefixBytes - sizeof(WCHAR) - 1)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(kPrefixBytes + bytes + sizeof(WCHAR) + 1));
    if (!block)
        return nullptr;
    const DWORD length = bytes;
    std::memcpy(block, &length, kPrefixBytes);
    BYTE* text = block + kPrefixBytes;
    if (source) {
        std::memcpy(text, source, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    // Three zeros rather than two cover an odd byte count: with 3 bytes, the unit at bytes 4 and 5
    // is still a full zero unit.
    std::memset(text + bytes, 0, sizeof(WCHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

BYTE* BlockOf(BSTR bstr) {
    return reinterpret_cast<BYTE*>(bstr) - kPrefixBytes;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(wcslen16(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Without this test, 0x80000000 units would wrap to 0 bytes in the UINT parameter.
    if (length > std::numeric_limits<UINT>::max() / sizeof(WCHAR))
        return nullptr;
    return AllocateBytes(text, length * sizeof(WCHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) {
    return AllocateBytes(bytes, length);
}

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
    if (!bstr)
        return FALSE;
    // Copying before freeing lets `text` point into the old string and keeps that string when
    // memory runs out. Null text stores null.
    BSTR copy = SysAllocString(text);
    if (text && !copy)
        return FALSE;
    SysFreeString(*bstr);
    *bstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstr) {
    if (bstr)
        std::free(BlockOf(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    DWORD length = 0;
    std::memcpy(&length, BlockOf(bstr), kPrefixBytes);
    return length;
}

UINT SysStringLen(BSTR bstr) {
    return SysStringByteLen(bstr) / sizeof(WCHAR);
}

ComBstr::ComBstr(std::u16string_view text)
    : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

// Copying by bytes keeps embedded zeros and an odd last byte.
ComBstr::ComBstr(const ComBstr& other)
    : bstr_(other.bstr_ ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(other.bstr_),
                                                SysStringByteLen(other.bstr_))
                        : nullptr) {}
