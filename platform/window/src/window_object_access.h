// The layer's access to CWnd's binding of a window.
#pragma once

#include "window/cwnd.h"

struct KrlWindowAccess {
    static void Bind(CWnd& object, HWND window) { object.m_hWnd = window; }
    static void Unbind(CWnd& object) { object.m_hWnd = nullptr; }
    static void SetAutoDelete(CWnd& object) { object.auto_delete_ = true; }
    static bool AutoDelete(const CWnd& object) { return object.auto_delete_; }
};
