#include "guicore_module.h"

namespace guicore {

HMODULE Module() {
    static const char anchor = 0;  // any address inside the library names it
    return const_cast<char*>(&anchor);
}

CString LoadOwnString(UINT id) {
    const WCHAR* text = nullptr;
    const int length = LoadStringW(Module(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? CString(std::u16string_view(text, static_cast<size_t>(length))) : CString();
}

}  // namespace guicore
