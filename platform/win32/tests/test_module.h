// The entry point of the test library (test_module.cpp).
#pragma once

#include "win32/types.h"

extern "C" HMODULE Win32TestModuleHandle();
