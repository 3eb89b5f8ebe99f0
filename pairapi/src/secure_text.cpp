#include "secure_text.h"

#include <openssl/crypto.h>

#include "com/bstr.h"
#include "win32/text.h"

void WipeSecret(void* data, size_t length) {
    if (data && length)
        OPENSSL_cleanse(data, length);
}

SecureText SecureTextOf(BSTR text) {
    return SecureText(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

SecureAnsi ToAnsi(const SecureText& text) {
    SecureAnsi ansi(text.Size());
    // One unit at a time: the code-page conversion keeps a one-byte result in no heap block.
    for (size_t i = 0; i < text.Size(); ++i)
        WideCharToMultiByte(CP_ACP, 0, text.CStr() + i, 1, ansi.Data() + i, 1, nullptr, nullptr);
    return ansi;
}

WipedBstr::WipedBstr(std::u16string_view text)
    : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

WipedBstr::~WipedBstr() {
    WipeSecret(bstr_, SysStringByteLen(bstr_));
    SysFreeString(bstr_);
}
