// A string of the resource chain (the language library first, then the program's own).
#pragma once

#include "window/afxwin.h"

// Empty when the string is missing.
inline CString VnLoadString(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}
