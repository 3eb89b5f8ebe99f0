// The frame of every drvlink worker thread: the body runs in COM's multithreaded apartment, and
// the reference the thread holds on its object is dropped as the thread's last use of it.
#pragma once

#include "drvlink/ref_manage.h"
#include "win32/com_apartment.h"
#include "win32/types.h"

template <typename Body>
DWORD RunWorkerThreadBody(IRefManage& owner, Body body) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    body();
    owner.Release();
    CoUninitialize();
    return 0;
}
