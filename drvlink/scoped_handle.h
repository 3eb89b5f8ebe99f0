// Sole owner of a kernel-layer handle: closed when the owner goes.
#pragma once

#include <utility>

#include "win32/handles.h"
#include "win32/sync.h"

class CScopedHandle {
public:
    CScopedHandle() = default;
    explicit CScopedHandle(HANDLE handle) : m_handle(handle) {}
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    ~CScopedHandle()
    {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// A manual-reset event, initially clear.
inline HANDLE CreateManualResetEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
