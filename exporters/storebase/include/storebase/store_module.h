// The module file of the store this is linked into, for its build version.
#pragma once

#include <string>

// The module's file name when it fits in 260 units (with its terminator); empty otherwise.
std::u16string StoreModuleFileName();
